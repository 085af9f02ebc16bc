#include "platform/posix/PosixPath.h"

#include <string.h>

#include <algorithm>

namespace mosri_posix {

std::string PosixPath(const char* lpszPath) {
  std::string strPath(lpszPath);
  std::replace(strPath.begin(), strPath.end(), '\\', '/');
  return strPath;
}

std::string WindowsPath(const std::string& strPath) {
  std::string strOut(strPath);
  std::replace(strOut.begin(), strOut.end(), '/', '\\');
  return strOut;
}

PosixPathBuffer::PosixPathBuffer(const char* lpszPath) : m_lpszPath(m_szInline) {
  const char* lpszBackslash = strchr(lpszPath, '\\');
  if (!lpszBackslash) {
    m_lpszPath = lpszPath;  // already in the form the calls take
    return;
  }
  const size_t nLen = strlen(lpszPath);
  if (nLen >= sizeof m_szInline) {
    m_strLong = PosixPath(lpszPath);
    m_lpszPath = m_strLong.c_str();
    return;
  }
  memcpy(m_szInline, lpszPath, nLen + 1);
  // strchr finds the separators many bytes at a time; paths have few of them.
  for (char* p = m_szInline + (lpszBackslash - lpszPath); p; p = strchr(p + 1, '\\')) *p = '/';
}

}  // namespace mosri_posix
