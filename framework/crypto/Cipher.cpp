#include "framework/crypto/Cipher.h"

#include <string.h>

#include <climits>

#include "framework/factory/Framework.h"

namespace mosfact {
namespace {

const char* LabelOf(bool bSeals) { return bSeals ? "request" : "reply"; }
// The label of the key id under which the nonces of a key text are filed.
const char kKeyIdLabel[] = "recorded nonces";

}  // namespace

bool CCipher::CheckInput(const unsigned char* pIn, int nLen, const char* lpszKeyText, const char* lpszOp) {
  if (lpszKeyText && nLen >= 0 && (pIn || nLen == 0)) return true;
  TheFramework().log.Error(GetComponentID(), "%s: no key text or no input (length %d).", lpszOp, nLen);
  return false;
}

void CCipher::Shutdown() {
  MutexLock lock(m_mutex);
  ForgetOpened();
  ForgetKey();
}

void CCipher::ForgetOpened() {
  m_opened.Clear();
  m_openedInput.Clear();
  m_bOpened = false;
}

void CCipher::ForgetKey() {
  m_context.Close();
  m_keyText.Clear();
  Wipe(m_keyId, sizeof m_keyId);
}

GcmContext* CCipher::ContextFor(const char* lpszKeyText) {
  const size_t nKeyText = strlen(lpszKeyText);
  if (m_context.Keyed() && m_keyText.Equals(lpszKeyText, nKeyText)) return &m_context;
  ForgetOpened();
  ForgetKey();
  DerivedKeys& keys = TheFramework().keys;
  const bool bKeyed =
      keys.Derive(lpszKeyText, kKeyIdLabel, m_keyId) && m_context.SetKey(keys, lpszKeyText, LabelOf(Seals()));
  if (!bKeyed) {
    ForgetKey();
    return nullptr;
  }
  m_keyText.Assign(lpszKeyText, nKeyText);
  return &m_context;
}

bool CCipher::SealRequest(const unsigned char* pIn, int nLen, unsigned char* pOut, const char* lpszKeyText) {
  GcmContext* pContext = ContextFor(lpszKeyText);
  if (!pContext || !pContext->Seal(pIn, static_cast<size_t>(nLen), pOut)) return false;
  if (TheFramework().nonces.Record(m_keyId, pOut)) return true;
  // A request whose reply could never open is not handed out.
  Wipe(pOut, static_cast<size_t>(nLen) + MOSRI_CIPHER_OVERHEAD);
  TheFramework().log.Error(GetComponentID(), "Transform: no room to record the request's nonce.");
  return false;
}

bool CCipher::OpenReply(const unsigned char* pIn, int nLen, const char* lpszKeyText) {
  GcmContext* pContext = ContextFor(lpszKeyText);
  if (!pContext) return false;
  const size_t n = static_cast<size_t>(nLen);
  // The same bytes, not only the same address: the caller may have reused its buffer.
  if (m_bOpened && m_openedInput.Equals(pIn, n)) return true;
  ForgetOpened();
  if (n < MOSRI_CIPHER_OVERHEAD) return false;
  // The opens run within this call, with m_mutex held: the analysis does not follow a lambda.
  SecretBytes* pOpened = &m_opened;
  const bool bOpened = TheFramework().nonces.UseFirst(m_keyId, [&](const uint8_t* pNonce) {
    return pContext->Open(pIn, n, pNonce, GCM_NONCE_BYTES, *pOpened);
  });
  if (!bOpened) return false;
  m_openedInput.Assign(pIn, n);
  m_bOpened = true;
  return true;
}

int CCipher::GetOutputSize(const unsigned char* pIn, int nLen, const char* lpszKeyText) {
  if (!CheckInput(pIn, nLen, lpszKeyText, "GetOutputSize")) return 0;
  if (Seals()) return nLen <= INT_MAX - MOSRI_CIPHER_OVERHEAD ? nLen + MOSRI_CIPHER_OVERHEAD : 0;
  // The size of a reply is known only once it has opened.
  MutexLock lock(m_mutex);
  if (!OpenReply(pIn, nLen, lpszKeyText)) {
    TheFramework().log.Error(
        GetComponentID(), "GetOutputSize: a reply of %d bytes opens for no request of its key text.", nLen);
    return 0;
  }
  return static_cast<int>(m_opened.Size());
}

int CCipher::Transform(const unsigned char* pIn, int nLen, unsigned char* pOut, int nOutCap,
                       const char* lpszKeyText) {
  if (!CheckInput(pIn, nLen, lpszKeyText, "Transform")) return 0;
  MutexLock lock(m_mutex);
  if (Seals()) {
    if (nLen > INT_MAX - MOSRI_CIPHER_OVERHEAD || !pOut || nOutCap < nLen + MOSRI_CIPHER_OVERHEAD) {
      TheFramework().log.Error(GetComponentID(), "Transform: %d bytes do not fit into %d.",
                               nLen + MOSRI_CIPHER_OVERHEAD, nOutCap);
      return 0;
    }
    return SealRequest(pIn, nLen, pOut, lpszKeyText) ? nLen + MOSRI_CIPHER_OVERHEAD : 0;
  }
  if (!OpenReply(pIn, nLen, lpszKeyText)) {
    TheFramework().log.Error(GetComponentID(),
                             "Transform: a reply of %d bytes opens for no request of its key text.", nLen);
    return 0;
  }
  const int nPlain = static_cast<int>(m_opened.Size());
  if (!pOut || nOutCap < nPlain) {
    // Kept: the caller may ask again with room enough.
    TheFramework().log.Error(GetComponentID(), "Transform: %d bytes do not fit into %d.", nPlain, nOutCap);
    return 0;
  }
  if (nPlain > 0) memcpy(pOut, m_opened.Data(), m_opened.Size());
  ForgetOpened();
  return nPlain;
}

}  // namespace mosfact
