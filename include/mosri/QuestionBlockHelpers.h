// Host-side helpers for the security items: reading the question form of a QuestionBlock and
// filling its answer form, without hand-computed offsets. Header-only; texts are in the
// system's ANSI code page, as the component exchanges them. The setters refuse what the
// component would refuse to send, so an answer block they filled always goes out.
#pragma once

#include <string.h>

#include "mosri/AuthAccount.h"

namespace mosri {

namespace detail {

// The system's conversion from a code page to UTF-16 (kernel32 on Windows, the platform layer
// on Linux), declared as the Windows headers declare it, so that they may come before or after.
#ifdef _WIN32
typedef wchar_t Utf16Unit;
extern "C" __declspec(dllimport) int __stdcall MultiByteToWideChar(unsigned int nCodePage, DWORD dwFlags,
                                                                   const char* lpSrc, int nSrc,
                                                                   Utf16Unit* lpDst, int nDst);
#else
typedef char16_t Utf16Unit;
extern "C" int MultiByteToWideChar(unsigned int nCodePage, DWORD dwFlags, const char* lpSrc, int nSrc,
                                   Utf16Unit* lpDst, int nDst);
#endif

// The component converts answer texts of fewer bytes than this.
enum { kConvertibleBytes = 1024 };

}  // namespace detail

// The number of bytes an answer text (ANSI code page) takes in UTF-8, the form in which the
// component sends it and counts it against its limits; -1 when the component cannot convert
// it (1024 bytes or more, or not convertible from the ANSI code page).
inline int Utf8Length(const char* text) {
  const size_t n = text ? strlen(text) : 0;
  if (n == 0) return 0;
  if (n >= detail::kConvertibleBytes) return -1;
  detail::Utf16Unit wide[detail::kConvertibleBytes];
  const int nUnits = detail::MultiByteToWideChar(0 /* CP_ACP */, 0, text, static_cast<int>(n), wide,
                                                 detail::kConvertibleBytes);
  if (nUnits <= 0) return -1;
  int nBytes = 0;
  for (int k = 0; k < nUnits; ++k) {
    const unsigned c = wide[k];
    const bool bPair =
        c >= 0xD800 && c < 0xDC00 && k + 1 < nUnits && wide[k + 1] >= 0xDC00 && wide[k + 1] < 0xE000;
    nBytes += c < 0x80 ? 1 : c < 0x800 ? 2 : bPair ? 4 : 3;
    if (bPair) ++k;
  }
  return nBytes;
}

// True when the text converts and takes at most nLimit bytes in UTF-8 (and, as every answer
// text, at most MB_ANSWER_TEXT_BYTES).
inline bool FitsUtf8(const char* text, size_t nLimit) {
  const int n = Utf8Length(text);
  return n >= 0 && n <= MB_ANSWER_TEXT_BYTES && static_cast<size_t>(n) <= nLimit;
}

// Number of items filled in the question form (the received count may be larger).
inline int QuestionItemCount(const QuestionBlock& questions) {
  const int nReceived = questions.Question.chItemCount;
  const int nRoom = MB_MAX_ITEMS;
  return nReceived < nRoom ? nReceived : nRoom;
}

inline bool IsCoordinateCard(const QuestionItem& item) {
  return item.chMbItemId == MB_ITEM_CARD && item.Card.chMode == 0;
}

// Copies a NUL-terminated text into a fixed field; false (field unchanged) when it does not fit.
template <size_t N>
inline bool CopyText(char (&field)[N], const char* text) {
  size_t n = text ? strlen(text) : 0;
  if (n >= N) return false;
  memcpy(field, text ? text : "", n + 1);
  return true;
}

// Starts an answer block for the questions: zeroes it and copies what the server expects
// back unchanged (item count and types, question IDs, card mode, rows, columns and
// coordinate). The host then fills in the answers with the setters below.
inline void BeginAnswers(QuestionBlock& answers, const QuestionBlock& questions) {
  memset(&answers, 0, sizeof answers);
  const int count = QuestionItemCount(questions);
  answers.Answer.chItemCount = static_cast<uint8_t>(count);
  for (int k = 0; k < count; ++k) {
    const QuestionItem& q = questions.Question.Items[k];
    AnswerItem& a = answers.Answer.Items[k];
    a.chMbItemId = q.chMbItemId;
    switch (q.chMbItemId) {
      case MB_ITEM_QUESTIONS:
        a.Questions.chQuestionCount = MB_MAX_QUESTIONS;
        for (int j = 0; j < MB_MAX_QUESTIONS; ++j)
          a.Questions.Entries[j].ushQuestionId = q.Questions.Entries[j].ushQuestionId;
        break;
      case MB_ITEM_CARD:
        a.Card.chMode = q.Card.chMode;
        if (q.Card.chMode == 0) {
          a.Card.Coordinate.chRows = q.Card.Coordinate.chRows;
          a.Card.Coordinate.chColumns = q.Card.Coordinate.chColumns;
          CopyText(a.Card.Coordinate.szCoordinate, q.Card.Coordinate.szCoordinate);
        }
        break;
      default:
        break;
    }
  }
}

// Answer j (0 to 2) of a questions item: at most MB_ANSWER_TEXT_BYTES in UTF-8.
inline bool SetQuestionAnswer(AnswerItem& item, int j, const char* answer) {
  if (item.chMbItemId != MB_ITEM_QUESTIONS || j < 0 || j >= MB_MAX_QUESTIONS) return false;
  if (!FitsUtf8(answer, MB_ANSWER_TEXT_BYTES)) return false;
  return CopyText(item.Questions.Entries[j].szQuestion, answer);
}

// Sends only the first count answers of a questions item (default: all three).
inline bool SetQuestionCount(AnswerItem& item, int count) {
  if (item.chMbItemId != MB_ITEM_QUESTIONS || count < 0 || count > MB_MAX_QUESTIONS) return false;
  item.Questions.chQuestionCount = static_cast<uint8_t>(count);
  return true;
}

// The answer text of a text item (types 2 and 4: at most MB_ANSWER_TEXT_BYTES in UTF-8) or of
// a coordinate card (at most chRows x chColumns bytes in UTF-8: the component sends it in an
// area of that many bytes).
inline bool SetAnswerText(AnswerItem& item, const char* answer) {
  switch (item.chMbItemId) {
    case MB_ITEM_TEXTS:
    case MB_ITEM_TEXT:
      return FitsUtf8(answer, MB_ANSWER_TEXT_BYTES) && CopyText(item.szText, answer);
    case MB_ITEM_CARD: {
      if (item.Card.chMode != 0) return false;
      const size_t nArea = static_cast<size_t>(item.Card.Coordinate.chRows) * item.Card.Coordinate.chColumns;
      return FitsUtf8(answer, nArea) && CopyText(item.Card.Coordinate.szAnswer, answer);
    }
    default:
      return false;
  }
}

// The data bytes of a card item (coordinate form: at most 1018, raw form: at most 1540).
inline bool SetCardData(AnswerItem& item, const void* data, size_t n) {
  if (item.chMbItemId != MB_ITEM_CARD) return false;
  const bool coordinate = item.Card.chMode == 0;
  const size_t room = coordinate ? MB_COORD_DATA_BYTES : MB_RAW_DATA_BYTES;
  if (n > room || (n > 0 && data == nullptr)) return false;
  // Packed fields: assign through the struct, never through a pointer to the member.
  if (coordinate) {
    memset(item.Card.Coordinate.Data, 0, room);
    if (n > 0) memcpy(item.Card.Coordinate.Data, data, n);
    item.Card.Coordinate.ushDataLen = static_cast<uint16_t>(n);
  } else {
    memset(item.Card.Raw.Data, 0, room);
    if (n > 0) memcpy(item.Card.Raw.Data, data, n);
    item.Card.Raw.ushDataLen = static_cast<uint16_t>(n);
  }
  return true;
}

}  // namespace mosri
