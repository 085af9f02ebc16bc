#include "wire/TextConversion.h"

#include <string.h>

#include <vector>

#include "module/ModuleHost.h"
#include "platform/Win32.h"

int AnsiToUtf8(char* lpszDst, int nCapacity, const char* pSrc, int nSrcLength) {
  if (!lpszDst || !pSrc || nCapacity <= 0 || nSrcLength < 0 || nSrcLength >= nCapacity) return 0;
  memset(lpszDst, 0, nCapacity);
  if (nSrcLength == 0) return 1;
  std::vector<WCHAR> wide(nCapacity + 1);  // zero-filled: the text ends in a terminator
  if (MultiByteToWideChar(CP_ACP, 0, pSrc, nSrcLength, wide.data(), nCapacity) <= 0) return 0;
  if (WideCharToMultiByte(CP_UTF8, 0, wide.data(), -1, lpszDst, nCapacity, nullptr, nullptr) > 0)
    return 1;
  // A conversion that ran out of room may have filled the buffer without a terminator.
  memset(lpszDst, 0, nCapacity);
  return 0;
}

int Utf8ToAnsi(char* lpszDst, int nCapacity, const char* pSrc, int nSrcLength) {
  if (!lpszDst || !pSrc || nSrcLength <= 0 || nSrcLength >= nCapacity) return 0;
  memset(lpszDst, 0, nCapacity);
  std::vector<WCHAR> wide(nCapacity + 1);
  if (MultiByteToWideChar(CP_UTF8, 0, pSrc, nSrcLength, wide.data(), nCapacity) <= 0) return 0;
  std::vector<char> ansi(nCapacity + 1);
  if (WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, ansi.data(), nCapacity, nullptr, nullptr) <= 0)
    return 0;
  return BoundedCopy(lpszDst, nCapacity, ansi.data()) == 0 ? 1 : 0;
}
