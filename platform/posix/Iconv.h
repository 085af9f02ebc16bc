// A converter of iconv, closed on destruction.
#pragma once

#include <iconv.h>
#include <stddef.h>

#include <string>

namespace mosri_posix {

class Iconv {
 public:
  Iconv(const char* lpszTo, const char* lpszFrom) : m_hIconv(iconv_open(lpszTo, lpszFrom)) {}
  ~Iconv() {
    if (IsOpen()) iconv_close(m_hIconv);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  bool IsOpen() const { return m_hIconv != (iconv_t)-1; }
  // Converts the whole of pSrc (a fresh conversion state each time); false unless every
  // byte converted and the result fits nOutSize bytes. *pOutLength gets the result's size.
  bool Convert(const void* pSrc, size_t nSrc, void* pOut, size_t nOutSize, size_t* pOutLength) const;

 private:
  iconv_t m_hIconv;
};

}  // namespace mosri_posix
