#include "base/BoundedString.h"

#include <stdio.h>
#include <string.h>

namespace {

// Length of the text in pText, or -1 when it has no terminator within nSize bytes.
int BoundedLength(const char* pText, int nSize) {
  const void* pEnd = memchr(pText, 0, static_cast<size_t>(nSize));
  return pEnd ? static_cast<int>(static_cast<const char*>(pEnd) - pText) : -1;
}

int CheckArguments(const char* pDst, int nDstSize, const char* pSrc) {
  if (nDstSize == 0) return MOSRI_ERANGE;
  if (!pDst || nDstSize < 0 || !pSrc) return MOSRI_EINVAL;
  return MOSRI_OK;
}

}  // namespace

int BoundedCopy(char* pDst, int nDstSize, const char* pSrc) {
  int nResult = CheckArguments(pDst, nDstSize, pSrc);
  if (nResult != MOSRI_OK) return nResult;
  size_t nLength = strlen(pSrc);
  if (nLength > static_cast<size_t>(nDstSize - 1)) return MOSRI_ERANGE;
  memcpy(pDst, pSrc, nLength + 1);
  return MOSRI_OK;
}

int BoundedCopyN(char* pDst, int nDstSize, const char* pSrc, int nCount) {
  if (!pDst || nDstSize <= 0 || !pSrc || nCount <= 0) return MOSRI_EINVAL;
  if (nCount > nDstSize - 1) {
    pDst[0] = '\0';
    return MOSRI_EINVAL;
  }
  strncpy(pDst, pSrc, static_cast<size_t>(nCount));
  pDst[nCount] = '\0';
  return MOSRI_OK;
}

int BoundedAppend(char* pDst, int nDstSize, const char* pSrc) {
  int nResult = CheckArguments(pDst, nDstSize, pSrc);
  if (nResult != MOSRI_OK) return nResult;
  int nHave = BoundedLength(pDst, nDstSize);
  if (nHave < 0) return MOSRI_EINVAL;
  size_t nAdd = strlen(pSrc);
  if (static_cast<size_t>(nHave) + nAdd + 1 > static_cast<size_t>(nDstSize)) return MOSRI_ERANGE;
  memcpy(pDst + nHave, pSrc, nAdd + 1);
  return MOSRI_OK;
}

int BoundedFormat(char* pBuf, int nBufSize, int nMaxCount, const char* lpszFormat, va_list args) {
  if (!pBuf || nBufSize <= 0 || (nMaxCount < 1 && nMaxCount != -1) || !lpszFormat) return -1;
  int nLimit = (nMaxCount == -1 || nMaxCount > nBufSize - 1) ? nBufSize - 1 : nMaxCount;
  int nWritten = vsnprintf(pBuf, static_cast<size_t>(nLimit) + 1, lpszFormat, args);
  pBuf[nLimit] = '\0';
  // Some C libraries report a cut as -1 instead of the length it would have needed.
  if (nWritten < 0 || nWritten > nLimit) return -1;
  return nWritten;
}

int BoundedPrint(char* pBuf, int nBufSize, int nMaxCount, const char* lpszFormat, ...) {
  va_list args;
  va_start(args, lpszFormat);
  int nResult = BoundedFormat(pBuf, nBufSize, nMaxCount, lpszFormat, args);
  va_end(args);
  return nResult;
}
