#include "framework/config/FileBytes.h"

#include <stdio.h>

#include "platform/Win32.h"

namespace mosfact {

bool ReadFileBytes(const char* lpszPath, size_t nMaxBytes, std::string& bytes, std::string& strWhy) {
  bytes.clear();
  strWhy = "cannot be read";
  if (!lpszPath || !lpszPath[0]) return false;
  if (const char* lpszKind = MosriNotAFile(lpszPath)) {
    strWhy = std::string("is ") + lpszKind + ", not a file";
    return false;
  }
  std::string strPath(lpszPath);
#ifndef _WIN32
  for (char& c : strPath) {
    if (c == '\\') c = '/';  // the platform layer's rule for every file-system call
  }
#endif
  FILE* pFile = fopen(strPath.c_str(), "rb");
  if (!pFile) return false;
  char buffer[4096];
  bool bOk = true;
  for (;;) {
    size_t n = fread(buffer, 1, sizeof buffer, pFile);
    if (n == 0) {
      bOk = !ferror(pFile);
      break;
    }
    if (bytes.size() + n > nMaxBytes) {
      strWhy = "is larger than " + std::to_string(nMaxBytes) + " bytes";
      bOk = false;
      break;
    }
    bytes.append(buffer, n);
  }
  fclose(pFile);
  if (!bOk) bytes.clear();
  return bOk;
}

}  // namespace mosfact
