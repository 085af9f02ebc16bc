#include "framework/Cipher.h"

#include <string.h>

#include <climits>

#include "framework/Framework.h"

namespace mosfact {
namespace {

const char* LabelOf(bool bSeals) { return bSeals ? "request" : "reply"; }

}  // namespace

// Refuses a negative length, so the later casts to size_t keep their value; a null pIn passes with
// length 0.
bool CCipher::CheckInput(const unsigned char* pIn, int nLen, const char* lpszKeyText,
                         const char* lpszOp) {
  if (lpszKeyText && nLen >= 0 && (pIn || nLen == 0)) return true;
  TheFramework().log.Error(GetComponentID(), "%s: no key text or no input (length %d).", lpszOp,
                           nLen);
  return false;
}

void CCipher::Shutdown() {
  std::lock_guard<std::mutex> lock(m_mutex);
  ForgetOpened();
  m_context.Close();
  m_keyText.Clear();
}

// A reply may open to zero bytes, so m_bOpened, not the size of m_opened, tells whether one is
// held.
void CCipher::ForgetOpened() {
  m_opened.Clear();
  m_openedInput.Clear();
  m_bOpened = false;
}

GcmContext* CCipher::ContextFor(const char* lpszKeyText) {
  const size_t nKeyText = strlen(lpszKeyText);
  if (m_context.Keyed() && m_keyText.Equals(lpszKeyText, nKeyText)) return &m_context;
  ForgetOpened();
  m_keyText.Clear();
  if (!m_context.SetKey(lpszKeyText, LabelOf(Seals()))) return nullptr;
  m_keyText.Assign(lpszKeyText, nKeyText);
  return &m_context;
}

bool CCipher::OpenReply(const unsigned char* pIn, int nLen, const char* lpszKeyText) {
  GcmContext* pContext = ContextFor(lpszKeyText);
  if (!pContext) return false;
  const size_t n = static_cast<size_t>(nLen);
  // The same bytes, not only the same address: the caller may have reused its buffer.
  if (m_bOpened && m_openedInput.Equals(pIn, n)) return true;
  ForgetOpened();
  if (!pContext->Open(pIn, n, m_opened)) return false;
  m_openedInput.Assign(pIn, n);
  m_bOpened = true;
  return true;
}

int CCipher::GetOutputSize(const unsigned char* pIn, int nLen, const char* lpszKeyText) {
  if (!CheckInput(pIn, nLen, lpszKeyText, "GetOutputSize")) return 0;
  if (Seals()) return nLen <= INT_MAX - MOSRI_CIPHER_OVERHEAD ? nLen + MOSRI_CIPHER_OVERHEAD : 0;
  // The size of a reply is known only once its tag has verified.
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!OpenReply(pIn, nLen, lpszKeyText)) {
    TheFramework().log.Error(GetComponentID(),
                             "GetOutputSize: a reply of %d bytes does not verify with its key.", nLen);
    return 0;
  }
  return static_cast<int>(m_opened.Size());
}

int CCipher::Transform(const unsigned char* pIn, int nLen, unsigned char* pOut, int nOutCap,
                       const char* lpszKeyText) {
  if (!CheckInput(pIn, nLen, lpszKeyText, "Transform")) return 0;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (Seals()) {
    if (nLen > INT_MAX - MOSRI_CIPHER_OVERHEAD || !pOut || nOutCap < nLen + MOSRI_CIPHER_OVERHEAD) {
      TheFramework().log.Error(GetComponentID(), "Transform: %d bytes do not fit into %d.",
                               nLen + MOSRI_CIPHER_OVERHEAD, nOutCap);
      return 0;
    }
    GcmContext* pContext = ContextFor(lpszKeyText);
    return pContext && pContext->Seal(pIn, static_cast<size_t>(nLen), pOut)
               ? nLen + MOSRI_CIPHER_OVERHEAD
               : 0;
  }
  if (!OpenReply(pIn, nLen, lpszKeyText)) {
    TheFramework().log.Error(GetComponentID(),
                             "Transform: a reply of %d bytes does not verify with its key.", nLen);
    return 0;
  }
  const int nPlain = static_cast<int>(m_opened.Size());
  if (!pOut || nOutCap < nPlain) {
    // Kept: the caller may ask again with room enough.
    TheFramework().log.Error(GetComponentID(), "Transform: %d bytes do not fit into %d.", nPlain,
                             nOutCap);
    return 0;
  }
  if (nPlain > 0) memcpy(pOut, m_opened.Data(), m_opened.Size());
  ForgetOpened();
  return nPlain;
}

}  // namespace mosfact
