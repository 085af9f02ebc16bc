// Request 310: the answer form of the block, item by item.
#include "runtime/LogBinding.h"
#include "wire/AnswerText.h"
#include "wire/RequestEncoder.h"
#include "wire/RequestFrame.h"

namespace {

// Type 1: the first chQuestionCount answers, each behind its question ID.
bool WriteAnswers(PacketWriter& w, AnswerText& text, const AnswerItem& item) {
  const uint8_t chCount = item.Questions.chQuestionCount;
  if (chCount > MB_MAX_QUESTIONS) return false;
  w.U8(chCount);
  for (int j = 0; j < chCount; ++j) {
    const VerifyQuestion& entry = item.Questions.Entries[j];
    w.U16(entry.ushQuestionId);
    const int nLength = text.Write(w, entry.szQuestion, sizeof entry.szQuestion);
    if (nLength < 0) return false;
    TLogBinding(0).Trace("Question Len : %d", nLength);
  }
  return true;
}

// Type 3, chMode 0: the answer in an area of exactly chRows x chColumns bytes, the
// coordinate, the data.
bool WriteCoordinateAnswer(PacketWriter& w, AnswerText& text, const AnswerItem& item) {
  const auto& card = item.Card.Coordinate;
  w.U8(item.Card.chMode);
  w.U8(card.chRows);
  w.U8(card.chColumns);
  const int nArea = card.chRows * card.chColumns;
  const int nAnswer = text.Convert(card.szAnswer, sizeof card.szAnswer);
  if (nAnswer < 0 || nAnswer > nArea) return false;
  w.Bytes(text.Utf8(), nAnswer);
  w.Zeros(nArea - nAnswer);
  if (text.Write(w, card.szCoordinate, sizeof card.szCoordinate) < 0) return false;
  const uint16_t ushDataLen = card.ushDataLen;
  if (ushDataLen > sizeof card.Data) return false;
  PacketWriter::LengthField data = w.ReserveLength(2);
  w.Bytes(card.Data, ushDataLen);
  return w.Patch(data) >= 0;
}

// Type 3, chMode not 0: the data alone.
bool WriteRawAnswer(PacketWriter& w, const AnswerItem& item) {
  const auto& raw = item.Card.Raw;
  w.U8(item.Card.chMode);
  const uint16_t ushDataLen = raw.ushDataLen;
  if (ushDataLen > sizeof raw.Data) return false;
  PacketWriter::LengthField data = w.ReserveLength(2);
  w.Bytes(raw.Data, ushDataLen);
  return w.Patch(data) >= 0;
}

bool WriteItem(PacketWriter& w, AnswerText& text, const AnswerItem& item) {
  w.U8(item.chMbItemId);
  TLogBinding(0).Trace("chMbItemId : %d", static_cast<int>(static_cast<int8_t>(item.chMbItemId)));
  PacketWriter::LengthField content = w.ReserveLength(2);
  bool bWritten = true;
  switch (item.chMbItemId) {
    case MB_ITEM_QUESTIONS:
      bWritten = WriteAnswers(w, text, item);
      break;
    case MB_ITEM_TEXTS:
    case MB_ITEM_TEXT:
      bWritten = text.Write(w, item.szText, sizeof item.szText) >= 0;
      break;
    case MB_ITEM_CARD:
      bWritten = item.Card.chMode == 0 ? WriteCoordinateAnswer(w, text, item)
                                       : WriteRawAnswer(w, item);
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

bool EncodeAnswerRequest(const AnswerRequest& record, PacketBuffer& buffer) {
  PacketWriter w(buffer);
  RequestFrame frame(w);
  if (!frame.Begin(record.Head, record.Head.dwUin)) return false;
  const AnswerForm& answers = record.QuestionBlock.Answer;
  if (answers.chItemCount > MB_MAX_ITEMS) return false;
  w.U8(answers.chItemCount);
  AnswerText text;
  for (int k = 0; k < answers.chItemCount; ++k)
    if (!WriteItem(w, text, answers.Items[k])) return false;
  return frame.Finish();
}
