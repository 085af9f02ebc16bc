#include "platform/posix/PosixPath.h"

#include <string.h>

#include <algorithm>

#include "platform/posix/CodePage.h"

namespace mosri_posix {
namespace {

bool IsAscii(const char* pText, size_t nLength) {
  for (size_t n = 0; n < nLength; ++n) {
    if ((unsigned char)pText[n] >= 0x80) return false;
  }
  return true;
}

// Text of one code page in another; unchanged where both are the same or it is ASCII.
std::string Recoded(const std::string& strText, UINT nFrom, UINT nTo) {
  if (IsAscii(strText.data(), strText.size())) return strText;
  const CodePage* pFrom = FindCodePage(nFrom);
  const CodePage* pTo = FindCodePage(nTo);
  if (pFrom == nullptr || pTo == nullptr || pFrom == pTo) return strText;
  return EncodeText(*pTo, DecodeText(*pFrom, strText.data(), strText.size()));
}

}  // namespace

std::string PosixPath(const char* lpszPath) {
  // Converted before the separators are: a trail byte of a code page 936 character may be '\'.
  std::string strPath = Recoded(lpszPath, CP_ACP, CP_UTF8);
  std::replace(strPath.begin(), strPath.end(), '\\', '/');
  return strPath;
}

std::string WindowsPath(const std::string& strPath) {
  std::string strOut = Recoded(strPath, CP_UTF8, CP_ACP);
  std::replace(strOut.begin(), strOut.end(), '/', '\\');
  return strOut;
}

PosixPathBuffer::PosixPathBuffer(const char* lpszPath) : m_lpszPath(m_szInline) {
  const size_t nLen = strlen(lpszPath);
  if (!IsAscii(lpszPath, nLen) || nLen >= sizeof m_szInline) {
    m_strLong = PosixPath(lpszPath);
    m_lpszPath = m_strLong.c_str();
    return;
  }
  const char* lpszBackslash = strchr(lpszPath, '\\');
  if (!lpszBackslash) {
    m_lpszPath = lpszPath;  // already in the form the calls take
    return;
  }
  memcpy(m_szInline, lpszPath, nLen + 1);
  // strchr finds the separators many bytes at a time; paths have few of them.
  for (char* p = m_szInline + (lpszBackslash - lpszPath); p; p = strchr(p + 1, '\\')) *p = '/';
}

}  // namespace mosri_posix
