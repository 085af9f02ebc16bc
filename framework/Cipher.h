// The ciphers 1046 (seals request bodies with the "request" key) and 1054 (opens reply bodies
// with the "reply" key); see AesGcm.h for the wire form. Stateless between calls.
#pragma once

#include "framework/ServiceComponent.h"
#include "mosri/Cipher.h"

namespace mosfact {

class CCipher : public TServiceComponent<ICipher> {
 public:
  explicit CCipher(int nComponentId) : TServiceComponent<ICipher>(nComponentId) {}

  int GetOutputSize(const unsigned char* pIn, int nLen, const char* lpszKeyText) override;
  int Transform(const unsigned char* pIn, int nLen, unsigned char* pOut, int nOutCap,
                const char* lpszKeyText) override;

 private:
  bool Seals() { return GetComponentID() == MOSRI_ID_REQUEST_CIPHER; }
  // The input is usable: a key text, and bytes to go with a positive length.
  bool CheckInput(const unsigned char* pIn, int nLen, const char* lpszKeyText, const char* lpszOp);
};

}  // namespace mosfact
