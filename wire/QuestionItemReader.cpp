#include "wire/QuestionItemReader.h"

#include <stdio.h>
#include <string.h>

#include "platform/Win32.h"
#include "runtime/ControlEscape.h"
#include "runtime/LogBinding.h"
#include "wire/ReplyText.h"

namespace {

// Type 1: always three entries, then the count byte, whatever it says. The server's texts go
// into the lines escaped (runtime/ControlEscape.h), into the item as received.
bool ReadQuestions(BoundedReader& r, QuestionItem& item) {
  for (VerifyQuestion& entry : item.Questions.Entries) {
    uint16_t ushQuestionId;
    uint8_t chLength;
    if (!r.U16(ushQuestionId) || !r.U8(chLength)) return false;
    entry.ushQuestionId = ushQuestionId;
    if (!ReadText(r, chLength, entry.szQuestion, sizeof entry.szQuestion)) return false;
    char szShown[MOSRI_LOG_LINE_BYTES];
    char szLine[260];
    snprintf(szLine, sizeof szLine, "~~~~~~~~VerifyQuestion : %s, ID = %d, Len = %d\n",
             EscapeAnsiText(entry.szQuestion, szShown, sizeof szShown), ushQuestionId, chLength);
    OutputDebugStringA(szLine);
  }
  return r.U8(item.Questions.chQuestionCount);
}

bool ReadTexts(BoundedReader& r, char (*pTexts)[MB_TEXT_CHARS], int nCount) {
  for (int i = 0; i < nCount; ++i)
    if (!ReadText8(r, pTexts[i], MB_TEXT_CHARS)) return false;
  return true;
}

// Data bytes behind a two-byte count, copied as they are into a field of nRoom bytes.
bool ReadData(BoundedReader& r, uint8_t* pData, int nRoom, uint16_t& ushDataLen) {
  const unsigned char* pBytes;
  // The length is checked against the room before the copy. One equal to nRoom is accepted, as
  // data needs no terminator.
  if (!r.U16(ushDataLen) || ushDataLen > nRoom || !r.View(ushDataLen, pBytes)) return false;
  memcpy(pData, pBytes, ushDataLen);
  return true;
}

bool ReadCard(BoundedReader& r, QuestionItem& item) {
  if (!r.U8(item.Card.chMode)) return false;
  uint16_t ushDataLen;
  if (item.Card.chMode != 0) {
    auto& raw = item.Card.Raw;
    if (!ReadData(r, raw.Data, sizeof raw.Data, ushDataLen)) return false;
    raw.ushDataLen = ushDataLen;
    return true;
  }
  auto& card = item.Card.Coordinate;
  if (!ReadText16(r, card.szText, sizeof card.szText) || !r.U8(card.chRows) || !r.U8(card.chColumns) ||
      !ReadText(r, card.chRows * card.chColumns, card.szCoordinate, sizeof card.szCoordinate))
    return false;
  char szShown[MOSRI_LOG_LINE_BYTES];
  TLogBinding(0).Trace("Coordinate : %s", EscapeAnsiText(card.szCoordinate, szShown, sizeof szShown));
  if (!ReadData(r, card.Data, sizeof card.Data, ushDataLen)) return false;
  card.ushDataLen = ushDataLen;
  return true;
}

}  // namespace

bool ReadQuestionItem(BoundedReader& r, QuestionItem& item) {
  if (!r.U8(item.chMbItemId) || !r.U8(item.chItemExtra) || !r.Skip(2)) return false;
  switch (item.chMbItemId) {
    case MB_ITEM_QUESTIONS:
      return ReadQuestions(r, item);
    case MB_ITEM_TEXTS:
      return ReadTexts(r, item.Texts.szText, 3);
    case MB_ITEM_CARD:
      return ReadCard(r, item);
    case MB_ITEM_PAIR: {
      uint16_t ushNumber;
      if (!ReadTexts(r, item.Pair.szText, 2) || !r.U16(ushNumber)) return false;
      item.Pair.ushNumber = ushNumber;
      return true;
    }
    // Such an id uses up just the four head bytes.
    default:  // no content
      return true;
  }
}
