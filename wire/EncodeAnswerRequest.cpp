// Request 310: the answer form of the block, item by item.
#include "runtime/LogBinding.h"
#include "wire/AnswerText.h"
#include "wire/RequestEncoder.h"
#include "wire/RequestFrame.h"

// Offsets of a field in an answer item, and of an item in the record.
#define ITEM_FIELD(member) offsetof(AnswerItem, member), sizeof(AnswerItem::member)

namespace {

constexpr size_t kItemsOffset =
    offsetof(AnswerRequest, QuestionBlock) + offsetof(QuestionBlock, Answer.Items);

// Writes the text of a fixed field of the item; its UTF-8 length, or -1 when refused.
int WriteText(PacketWriter& w, AnswerText& text, const RecordReader& part, size_t nOffset, size_t nSize) {
  const char* pField = part.Text(nOffset, nSize);
  return pField ? text.Write(w, pField, int(nSize)) : -1;
}

// Type 1: the first chQuestionCount answers, each behind its question ID.
bool WriteAnswers(PacketWriter& w, AnswerText& text, const RecordReader& item) {
  uint8_t chCount = 0;
  if (!item.Number(offsetof(AnswerItem, Questions.chQuestionCount), chCount) || chCount > MB_MAX_QUESTIONS)
    return false;
  w.U8(chCount);
  for (int j = 0; j < chCount; ++j) {
    const RecordReader entry = item.Part(
        offsetof(AnswerItem, Questions.Entries) + size_t(j) * sizeof(VerifyQuestion), sizeof(VerifyQuestion));
    uint16_t ushQuestionId = 0;
    if (!entry.Number(offsetof(VerifyQuestion, ushQuestionId), ushQuestionId)) return false;
    w.U16(ushQuestionId);
    const int nLength =
        WriteText(w, text, entry, offsetof(VerifyQuestion, szQuestion), sizeof(VerifyQuestion::szQuestion));
    if (nLength < 0) return false;
    TLogBinding(0).Trace("Question Len : %d", nLength);
  }
  return true;
}

// The data of a card answer: its length, then that many bytes of a field of nCapacity bytes.
bool WriteCardData(PacketWriter& w, const RecordReader& item, size_t nLengthOffset, size_t nDataOffset,
                   size_t nCapacity) {
  uint16_t ushDataLen = 0;
  if (!item.Number(nLengthOffset, ushDataLen) || ushDataLen > nCapacity) return false;
  PacketWriter::LengthField data = w.ReserveLength(2);
  w.Bytes(item.Bytes(nDataOffset, ushDataLen), ushDataLen);
  return w.Patch(data) >= 0;
}

// Type 3, chMode 0: the answer in an area of exactly chRows x chColumns bytes, the
// coordinate, the data.
bool WriteCoordinateAnswer(PacketWriter& w, AnswerText& text, const RecordReader& item, uint8_t chMode) {
  uint8_t chRows = 0, chColumns = 0;
  const char* pAnswer = item.Text(ITEM_FIELD(Card.Coordinate.szAnswer));
  if (!item.Number(offsetof(AnswerItem, Card.Coordinate.chRows), chRows) ||
      !item.Number(offsetof(AnswerItem, Card.Coordinate.chColumns), chColumns) || !pAnswer)
    return false;
  w.U8(chMode);
  w.U8(chRows);
  w.U8(chColumns);
  const int nArea = chRows * chColumns;
  const int nAnswer = text.Convert(pAnswer, int(sizeof(AnswerItem::Card.Coordinate.szAnswer)));
  if (nAnswer < 0 || nAnswer > nArea) return false;
  w.Bytes(text.Utf8(), nAnswer);
  w.Zeros(nArea - nAnswer);
  if (WriteText(w, text, item, ITEM_FIELD(Card.Coordinate.szCoordinate)) < 0) return false;
  return WriteCardData(w, item, offsetof(AnswerItem, Card.Coordinate.ushDataLen),
                       ITEM_FIELD(Card.Coordinate.Data));
}

// Type 3, chMode not 0: the data alone.
bool WriteRawAnswer(PacketWriter& w, const RecordReader& item, uint8_t chMode) {
  w.U8(chMode);
  return WriteCardData(w, item, offsetof(AnswerItem, Card.Raw.ushDataLen), ITEM_FIELD(Card.Raw.Data));
}

bool WriteItem(PacketWriter& w, AnswerText& text, const RecordReader& item) {
  uint8_t chMbItemId = 0, chMode = 0;
  if (!item.Number(offsetof(AnswerItem, chMbItemId), chMbItemId) ||
      !item.Number(offsetof(AnswerItem, Card.chMode), chMode))
    return false;
  w.U8(chMbItemId);
  TLogBinding(0).Trace("chMbItemId : %d", static_cast<int>(static_cast<int8_t>(chMbItemId)));
  PacketWriter::LengthField content = w.ReserveLength(2);
  bool bWritten = true;
  switch (chMbItemId) {
    case MB_ITEM_QUESTIONS:
      bWritten = WriteAnswers(w, text, item);
      break;
    case MB_ITEM_TEXTS:
    case MB_ITEM_TEXT:
      bWritten = WriteText(w, text, item, ITEM_FIELD(szText)) >= 0;
      break;
    case MB_ITEM_CARD:
      bWritten = chMode == 0 ? WriteCoordinateAnswer(w, text, item, chMode) : WriteRawAnswer(w, item, chMode);
      break;
    default:  // no content
      break;
  }
  if (!bWritten) return false;
  const int nLength = w.Patch(content);
  if (nLength < 0) return false;
  TLogBinding(0).Trace("VerifyContent Len : %d", nLength);
  return true;
}

}  // namespace

bool EncodeAnswerRequest(const RecordReader& record, PacketBuffer& buffer) {
  PacketWriter w(buffer);
  RequestFrame frame(w);
  DWORD dwUin = 0;
  if (!record.Number(offsetof(AnswerRequest, Head.dwUin), dwUin) ||
      !frame.Begin(record.Part(offsetof(AnswerRequest, Head), sizeof(RequestHead)), dwUin))
    return false;
  uint8_t chItemCount = 0;
  if (!record.Number(offsetof(AnswerRequest, QuestionBlock) + offsetof(QuestionBlock, Answer.chItemCount),
                     chItemCount) ||
      chItemCount > MB_MAX_ITEMS)
    return false;
  w.U8(chItemCount);
  AnswerText text;
  for (int k = 0; k < chItemCount; ++k)
    if (!WriteItem(w, text, record.Part(kItemsOffset + size_t(k) * sizeof(AnswerItem), sizeof(AnswerItem))))
      return false;
  return frame.Finish();
}
