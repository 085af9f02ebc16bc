#include "platform/posix/Utf8CodePage.h"

namespace mosri_posix {
namespace {

const char16_t kReplacement = 0xFFFD;

// Continuation bytes that follow a lead byte (0 for bytes that cannot lead).
int FollowerCount(uint8_t nLead) {
  if (nLead >= 0xC2 && nLead <= 0xDF) return 1;
  if (nLead >= 0xE0 && nLead <= 0xEF) return 2;
  if (nLead >= 0xF0 && nLead <= 0xF4) return 3;
  return 0;
}

bool IsContinuation(uint8_t nByte) { return (nByte & 0xC0) == 0x80; }

DecodedChar Invalid(size_t nBytes) { return DecodedChar{nBytes, {kReplacement, 0}, 1, false}; }

}  // namespace

// Each continuation byte is checked as it comes; a byte that makes the code point overlong,
// a surrogate or too large ends the bad sequence, which is replaced as a whole, the way
// Windows does it. A sequence cut by the end of the input is one bad sequence too; a byte
// in it that is no continuation is kept (Wine drops it with the rest).
DecodedChar Utf8CodePage::Decode(const uint8_t* pSrc, size_t nSrc) const {
  uint8_t nLead = pSrc[0];
  if (nLead < 0x80) return DecodedChar{1, {nLead, 0}, 1, true};
  int nFollowers = FollowerCount(nLead);
  if (nFollowers == 0) return Invalid(1);

  static const uint8_t kLeadMask[4] = {0x7F, 0x1F, 0x0F, 0x07};
  uint32_t nCode = nLead & kLeadMask[nFollowers];
  size_t nUsed = 1;
  for (int i = 0; i < nFollowers; ++i) {
    if (nUsed == nSrc) return Invalid(nUsed);
    uint8_t nByte = pSrc[nUsed];
    if (!IsContinuation(nByte)) return Invalid(nUsed);
    nCode = (nCode << 6) | (nByte & 0x3F);
    int nLeft = nFollowers - 1 - i;  // continuation bytes still to come
    // nCode now holds the top bits of the code point; reject as soon as they show it wrong.
    if (nLeft == 2 && nCode < 0x10) return Invalid(nUsed + 1);          // overlong 4-byte
    if (nLeft == 1 && nCode >= (0x110000 >> 6)) return Invalid(nUsed);  // above U+10FFFF
    if (nLeft == 1 && nCode < 0x20) return Invalid(nUsed + 1);          // overlong 3-byte
    if (nLeft == 1 && nCode >= (0xD800 >> 6) && nCode <= (0xDFFF >> 6)) return Invalid(nUsed + 1);
    ++nUsed;
  }
  if (nCode < 0x80) return Invalid(nUsed);
  if (nCode < 0x10000) return DecodedChar{nUsed, {(char16_t)nCode, 0}, 1, true};
  nCode -= 0x10000;
  return DecodedChar{
      nUsed, {(char16_t)(0xD800 + (nCode >> 10)), (char16_t)(0xDC00 + (nCode & 0x3FF))}, 2, true};
}

EncodedChar Utf8CodePage::Encode(const char16_t* pSrc, size_t nSrc) const {
  uint32_t nCode = pSrc[0];
  size_t nUnits = 1;
  bool bMapped = true;
  if (nCode >= 0xD800 && nCode <= 0xDBFF && nSrc > 1 && pSrc[1] >= 0xDC00 && pSrc[1] <= 0xDFFF) {
    nCode = 0x10000 + ((nCode - 0xD800) << 10) + (pSrc[1] - 0xDC00);
    nUnits = 2;
  } else if (nCode >= 0xD800 && nCode <= 0xDFFF) {
    nCode = kReplacement;
    bMapped = false;
  }
  EncodedChar out{nUnits, {0, 0, 0, 0}, 0, bMapped};
  if (nCode < 0x80) {
    out.bytes[out.nBytes++] = (uint8_t)nCode;
  } else if (nCode < 0x800) {
    out.bytes[out.nBytes++] = (uint8_t)(0xC0 | (nCode >> 6));
    out.bytes[out.nBytes++] = (uint8_t)(0x80 | (nCode & 0x3F));
  } else if (nCode < 0x10000) {
    out.bytes[out.nBytes++] = (uint8_t)(0xE0 | (nCode >> 12));
    out.bytes[out.nBytes++] = (uint8_t)(0x80 | ((nCode >> 6) & 0x3F));
    out.bytes[out.nBytes++] = (uint8_t)(0x80 | (nCode & 0x3F));
  } else {
    out.bytes[out.nBytes++] = (uint8_t)(0xF0 | (nCode >> 18));
    out.bytes[out.nBytes++] = (uint8_t)(0x80 | ((nCode >> 12) & 0x3F));
    out.bytes[out.nBytes++] = (uint8_t)(0x80 | ((nCode >> 6) & 0x3F));
    out.bytes[out.nBytes++] = (uint8_t)(0x80 | (nCode & 0x3F));
  }
  return out;
}

}  // namespace mosri_posix
