// One code page of the conversion calls: how its bytes map to UTF-16 and back, one
// character at a time, with the replacement Windows puts where a sequence is invalid or a
// character has no mapping. The objects are built once and live as long as the library or
// program that holds this copy of the layer.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "platform/Win32.h"

namespace mosri_posix {

struct DecodedChar {
  size_t nBytes;      // bytes consumed, at least 1
  char16_t units[2];  // the UTF-16 result (the replacement when invalid)
  int nUnits;         // 1 or 2
  bool bValid;        // false: an invalid or incomplete sequence was replaced
};

struct EncodedChar {
  size_t nUnits;     // UTF-16 units consumed, at least 1
  uint8_t bytes[4];  // the result, empty when bMapped is false
  int nBytes;
  bool bMapped;  // false: no mapping (table code pages) or a lone surrogate (UTF-8)
};

class CodePage {
 public:
  virtual ~CodePage() = default;
  // pSrc holds nSrc > 0 bytes.
  virtual DecodedChar Decode(const uint8_t* pSrc, size_t nSrc) const = 0;
  // pSrc holds nSrc > 0 units.
  virtual EncodedChar Encode(const char16_t* pSrc, size_t nSrc) const = 0;
  // The encoding of U+FFFD stands in for an unmapped character (UTF-8) rather than a
  // default character chosen by the caller (the table code pages).
  virtual bool IsUnicode() const = 0;
};

// The code page nCodePage names (CP_ACP resolved through GetACP), or NULL when it is not
// supported.
const CodePage* FindCodePage(UINT nCodePage);

}  // namespace mosri_posix

namespace mosri_posix {

// Whole texts through a code page: invalid sequences and unmapped characters take the
// replacements of MultiByteToWideChar and WideCharToMultiByte (flags 0, default '?').
std::u16string DecodeText(const CodePage& page, const char* pSrc, size_t nSrc);
std::string EncodeText(const CodePage& page, const std::u16string& strText);
// The length of the longest start of strText, at most nMax bytes, that ends on a character
// boundary of the code page.
size_t WholeCharPrefix(const CodePage& page, const std::string& strText, size_t nMax);

}  // namespace mosri_posix
