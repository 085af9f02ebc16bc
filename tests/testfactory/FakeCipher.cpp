#include "testfactory/FakeCipher.h"

#include <string.h>

#include <algorithm>

namespace testfactory {

int FakeCipher::GetOutputSize(const unsigned char* pIn, int nLen, const char* lpszKeyText) {
  (void)pIn;
  Record("GetOutputSize(%d,%d,%s)", Id(), nLen, JournalText(lpszKeyText));
  const Knobs& settings = State().Settings;
  const int nScripted =
      Id() == MOSRI_ID_REQUEST_CIPHER ? settings.nRequestCipherSize : settings.nReplyCipherSize;
  if (nScripted != -1) return nScripted;
  return std::max(nLen, 0);
}

int FakeCipher::Transform(const unsigned char* pIn, int nLen, unsigned char* pOut, int nOutCap,
                          const char* lpszKeyText) {
  Record("Transform(%d,%d,%d,%s)", Id(), nLen, nOutCap, JournalText(lpszKeyText));
  if (pOut == nullptr || nOutCap <= 0) return 0;
  // With nLen 5 and nOutCap 8, 5 bytes are copied, 3 are zeroed and 5 is returned; with nLen 10, 8
  // are copied and none zeroed. A negative nLen or null input copies nothing.
  const int nCopied = pIn == nullptr ? 0 : std::min(std::max(nLen, 0), nOutCap);
  if (nCopied > 0) memcpy(pOut, pIn, static_cast<size_t>(nCopied));
  memset(pOut + nCopied, 0, static_cast<size_t>(nOutCap - nCopied));
  return nCopied;
}

}  // namespace testfactory
