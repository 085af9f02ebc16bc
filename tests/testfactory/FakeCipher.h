// Components 1046 and 1054: identity ciphers. GetOutputSize answers the input length (or the
// scripted size); Transform copies what fits and zero-fills the rest of the output buffer.
#pragma once

#include "mosri/Cipher.h"
#include "testfactory/TFake.h"

namespace testfactory {

class FakeCipher : public TFake<ICipher> {
 public:
  explicit FakeCipher(int nComponentId) : TFake<ICipher>(nComponentId) {}

  int GetOutputSize(const unsigned char* pIn, int nLen, const char* lpszKeyText) override;
  int Transform(const unsigned char* pIn, int nLen, unsigned char* pOut, int nOutCap,
                const char* lpszKeyText) override;
};

}  // namespace testfactory
