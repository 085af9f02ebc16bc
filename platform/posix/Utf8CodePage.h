// Code page 65001 with the replacement rules of Windows: an invalid or cut sequence becomes one
// U+FFFD for the bytes up to where it went wrong; a lone surrogate is written as U+FFFD.
#pragma once

#include "platform/posix/CodePage.h"

namespace mosri_posix {

class Utf8CodePage : public CodePage {
 public:
  DecodedChar Decode(const uint8_t* pSrc, size_t nSrc) const override;
  EncodedChar Encode(const char16_t* pSrc, size_t nSrc) const override;
  bool IsUnicode() const override { return true; }
};

}  // namespace mosri_posix
