// The ciphers 1046 (seals request bodies with the "request" key) and 1054 (opens reply bodies
// with the "reply" key); see AesGcm.h for the wire form.
//
// A cipher keeps two things between calls, both wiped when they change and when the component
// goes: the context keyed for the last key text, and (1054) the reply that GetOutputSize opened
// last, so that the Transform right after it need not open the same bytes again. That reply is
// handed out once: Transform wipes it when it has copied it out.
#pragma once

#include <mutex>

#include "framework/AesGcm.h"
#include "framework/SecretBytes.h"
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
  void Shutdown() override;
  bool Seals() { return GetComponentID() == MOSRI_ID_REQUEST_CIPHER; }
  // The input is usable: a key text, and bytes to go with a positive length.
  bool CheckInput(const unsigned char* pIn, int nLen, const char* lpszKeyText, const char* lpszOp);
  // The context for this key text: the kept one when the text is the same, else a new one
  // (which also forgets the opened reply). Null when the key cannot be made.
  GcmContext* ContextFor(const char* lpszKeyText);
  // Opens a reply into m_opened, or finds it there; false when its tag does not verify.
  bool OpenReply(const unsigned char* pIn, int nLen, const char* lpszKeyText);
  void ForgetOpened();

  std::mutex m_mutex;  // a caller may share one cipher between threads
  SecretBytes m_keyText;
  GcmContext m_context;
  SecretBytes m_openedInput;  // the sealed bytes m_opened came from
  SecretBytes m_opened;
  bool m_bOpened = false;
};

}  // namespace mosfact
