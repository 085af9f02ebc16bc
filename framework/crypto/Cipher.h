// The ciphers 1046 (seals request bodies with the "request" key) and 1054 (opens reply bodies
// with the "reply" key); see AesGcm.h for the wire form.
//
// 1046 files the nonce of every request it seals in the process's NonceTable under its key
// text; 1054 opens a reply only with one of the nonces filed under its key text as associated
// data, newest first, and uses that nonce up with every older one of the key text. So a reply
// opens for the request it answers, once, while no newer request of its key text has been
// answered: a replay, a reply meant for another request, a second reply to a resent request, a
// reply kept back from a verification given up all open to nothing. The ciphers cannot tell
// that last one from the reply to an older of two verifications of one key text at once: the
// reply that opens first leaves the older request unanswered.
//
// A cipher keeps three things between calls, all wiped when they change and when the component
// goes: the context holding the key of the last key text (borrowed from the derived keys, so
// that a call after the first need not look it up again: 0.05 us) with that text's key id, and
// (1054) the reply that GetOutputSize opened last, so that the Transform right after it need not
// open the same bytes again (its nonce is used up by then). That reply is handed out once:
// Transform wipes it when it has copied it out.
#pragma once

#include "base/Mutex.h"
#include "framework/crypto/AesGcm.h"
#include "framework/crypto/NonceTable.h"
#include "framework/crypto/SecretBytes.h"
#include "framework/factory/ServiceComponent.h"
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
  // with the text's key id (which also forgets the opened reply). Null when the key cannot be
  // made.
  GcmContext* ContextFor(const char* lpszKeyText) REQUIRES(m_mutex);
  // Seals a request and files its nonce; false when either fails.
  bool SealRequest(const unsigned char* pIn, int nLen, unsigned char* pOut, const char* lpszKeyText)
      REQUIRES(m_mutex);
  // Opens a reply into m_opened, or finds it there; false when it opens for no filed nonce.
  bool OpenReply(const unsigned char* pIn, int nLen, const char* lpszKeyText) REQUIRES(m_mutex);
  void ForgetOpened() REQUIRES(m_mutex);
  void ForgetKey() REQUIRES(m_mutex);

  Mutex m_mutex;  // a caller may share one cipher between threads
  SecretBytes m_keyText GUARDED_BY(m_mutex);
  uint8_t m_keyId[NonceTable::KEY_ID_BYTES] GUARDED_BY(m_mutex) = {};
  GcmContext m_context GUARDED_BY(m_mutex);
  SecretBytes m_openedInput GUARDED_BY(m_mutex);  // the sealed bytes m_opened came from
  SecretBytes m_opened GUARDED_BY(m_mutex);
  bool m_bOpened GUARDED_BY(m_mutex) = false;
};

}  // namespace mosfact
