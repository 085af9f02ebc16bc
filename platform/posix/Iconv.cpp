#include "platform/posix/Iconv.h"

namespace mosri_posix {

bool Iconv::Convert(const void* pSrc, size_t nSrc, void* pOut, size_t nOutSize, size_t* pOutLength) const {
  *pOutLength = 0;
  if (!IsOpen()) return false;
  iconv(m_hIconv, nullptr, nullptr, nullptr, nullptr);
  char* pIn = const_cast<char*>(static_cast<const char*>(pSrc));
  char* pNext = static_cast<char*>(pOut);
  size_t nInLeft = nSrc;
  size_t nOutLeft = nOutSize;
  bool bDone = iconv(m_hIconv, &pIn, &nInLeft, &pNext, &nOutLeft) != (size_t)-1 && nInLeft == 0 &&
               iconv(m_hIconv, nullptr, nullptr, &pNext, &nOutLeft) != (size_t)-1;
  *pOutLength = nOutSize - nOutLeft;
  return bDone;
}

}  // namespace mosri_posix
