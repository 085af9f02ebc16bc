#include "bench/limit/AnswerMatch.h"

#include <string.h>

#include <string>

#include "server/codec/ByteReader.h"

namespace bench::limit {
namespace {

using authsrv::ByteReader;
using authsrv::SecurityItem;

bool Same(const uint8_t* p, size_t n, const void* pWant, size_t nWant) {
  return n == nWant && (n == 0 || memcmp(p, pWant, n) == 0);
}
bool Same(const uint8_t* p, size_t n, const std::string& want) {
  return Same(p, n, want.data(), want.size());
}
bool Same(const uint8_t* p, size_t n, const std::vector<uint8_t>& want) {
  return Same(p, n, want.data(), want.size());
}

// A length of nWidth bytes (1 or 2) and that many bytes.
bool Field(ByteReader& r, int nWidth, const uint8_t*& p, size_t& n) {
  uint8_t ch = 0;
  uint16_t ush = 0;
  if (!(nWidth == 1 ? r.ReadU8(ch) : r.ReadU16(ush))) return false;
  n = nWidth == 1 ? ch : ush;
  return r.Read(n, p);
}

// Each false when the content does not have its type's form; bRight cleared on a wrong answer.
bool Questions(ByteReader& r, const SecurityItem& asked, bool& bRight) {
  uint8_t nCount = 0;
  if (!r.ReadU8(nCount)) return false;
  bRight &= nCount >= asked.Questions.size();
  for (size_t j = 0; j < nCount; ++j) {
    uint16_t ushId = 0;
    const uint8_t* p = nullptr;
    size_t n = 0;
    if (!r.ReadU16(ushId) || !Field(r, 1, p, n)) return false;
    // Entries past the asked ones belong to empty questions.
    if (j < asked.Questions.size())
      bRight &= ushId == asked.Questions[j].ushQuestionId && Same(p, n, asked.Questions[j].strAnswer);
  }
  return true;
}

bool Card(ByteReader& r, const SecurityItem& asked, bool& bRight) {
  uint8_t chMode = 0;
  if (!r.ReadU8(chMode)) return false;
  const uint8_t* p = nullptr;
  size_t n = 0;
  bRight &= chMode == asked.chMode;
  if (chMode != 0) {
    if (!Field(r, 2, p, n)) return false;
    bRight &= Same(p, n, asked.AnswerData);
    return true;
  }
  uint8_t chRows = 0, chColumns = 0;
  const uint8_t* pArea = nullptr;
  if (!r.ReadU8(chRows) || !r.ReadU8(chColumns) || !r.Read(size_t(chRows) * chColumns, pArea)) return false;
  // The answer fills the area from its start.
  const size_t nArea = size_t(chRows) * chColumns;
  const void* pEnd = memchr(pArea, 0, nArea);
  const size_t nText = pEnd ? size_t(static_cast<const uint8_t*>(pEnd) - pArea) : nArea;
  bRight &= chRows == asked.chRows && chColumns == asked.chColumns && Same(pArea, nText, asked.strAnswer);
  if (!Field(r, 1, p, n)) return false;
  bRight &= Same(p, n, asked.strCoordinate);
  if (!Field(r, 2, p, n)) return false;
  bRight &= Same(p, n, asked.AnswerData);
  return true;
}

bool Content(ByteReader& r, uint8_t chType, const SecurityItem& asked, bool& bRight) {
  const uint8_t* p = nullptr;
  size_t n = 0;
  switch (chType) {
    case authsrv::kItemQuestions:
      return Questions(r, asked, bRight);
    case authsrv::kItemTexts:
    case authsrv::kItemText:
      if (!Field(r, 1, p, n)) return false;
      bRight &= Same(p, n, asked.strAnswer);
      return true;
    case authsrv::kItemCard:
      return Card(r, asked, bRight);
    default:
      return r.Skip(r.Left());
  }
}

}  // namespace

Answers MatchAnswers(const uint8_t* pItems, size_t nItems, const std::vector<SecurityItem>& asked) {
  ByteReader r(pItems, nItems);
  uint8_t nCount = 0;
  if (!r.ReadU8(nCount)) return Answers::kMalformed;
  bool bRight = nCount == asked.size();
  for (size_t k = 0; k < nCount; ++k) {
    uint8_t chType = 0;
    uint16_t nLength = 0;
    ByteReader content(nullptr, 0);
    if (!r.ReadU8(chType) || !r.ReadU16(nLength) || !r.Sub(nLength, content)) return Answers::kMalformed;
    // An item past the asked ones is still read for its form; a shown-only one (a pair) takes
    // anything.
    static const SecurityItem kNone;
    const SecurityItem& item = k < asked.size() ? asked[k] : kNone;
    bRight &= k < asked.size() && chType == item.ItemType();
    if (!Content(content, chType, item, bRight) || !content.AtEnd()) return Answers::kMalformed;
  }
  if (!r.AtEnd()) return Answers::kMalformed;
  return bRight ? Answers::kRight : Answers::kWrong;
}

}  // namespace bench::limit
