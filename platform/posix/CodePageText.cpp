/*
 * Converts and measures whole texts one character at a time; the loops end because Decode and
 * Encode consume at least one byte or unit per call.
 */
#include "platform/posix/CodePage.h"

namespace mosri_posix {

std::u16string DecodeText(const CodePage& page, const char* pSrc, size_t nSrc) {
  std::u16string strOut;
  strOut.reserve(nSrc);
  const uint8_t* pNext = (const uint8_t*)pSrc;
  while (nSrc > 0) {
    DecodedChar ch = page.Decode(pNext, nSrc);
    strOut.append(ch.units, (size_t)ch.nUnits);
    pNext += ch.nBytes;
    nSrc -= ch.nBytes;
  }
  return strOut;
}

std::string EncodeText(const CodePage& page, const std::u16string& strText) {
  std::string strOut;
  strOut.reserve(strText.size());
  size_t nDone = 0;
  while (nDone < strText.size()) {
    EncodedChar ch = page.Encode(strText.data() + nDone, strText.size() - nDone);
    // For a lone surrogate UTF-8 reports no mapping yet still supplies bytes, those of U+FFFD; a
    // table page supplies none, hence the '?'.
    if (ch.bMapped || page.IsUnicode()) {
      strOut.append((const char*)ch.bytes, (size_t)ch.nBytes);
    } else {
      strOut.push_back('?');
    }
    nDone += ch.nUnits;
  }
  return strOut;
}

size_t WholeCharPrefix(const CodePage& page, const std::string& strText, size_t nMax) {
  const uint8_t* pBytes = (const uint8_t*)strText.data();
  size_t nDone = 0;
  while (nDone < strText.size()) {
    size_t nNext = nDone + page.Decode(pBytes + nDone, strText.size() - nDone).nBytes;
    // With two-byte characters and nMax 3, the ends fall at 2 and 4, so 2 is returned.
    if (nNext > nMax) break;
    nDone = nNext;
  }
  return nDone;
}

}  // namespace mosri_posix
