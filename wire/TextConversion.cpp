#include "wire/TextConversion.h"

#include <string.h>

#include <algorithm>
#include <memory>

#include "platform/Win32.h"

namespace {

// The wide form of the record fields fits this on the stack; a longer capacity gets a heap
// block. Neither is zero-filled: the conversions say how much they wrote.
const int kStackUnits = 512;

// The ANSI code pages whose bytes below 0x80 are the ASCII characters, as they are in UTF-8.
bool IsAsciiCompatible(UINT nCodePage) {
  switch (nCodePage) {
    case 874: case 932: case 936: case 949: case 950: case CP_UTF8:
      return true;
    default:
      return nCodePage >= 1250 && nCodePage <= 1258;
  }
}

// A text of ASCII bytes only reads the same in both code pages: it is copied, up to its first
// terminator, instead of going through UTF-16 twice. Most answers and many server texts are.
bool CopyAscii(char* lpszDst, const char* pSrc, int nSrcLength) {
  for (int i = 0; i < nSrcLength; ++i)
    if (static_cast<unsigned char>(pSrc[i]) >= 0x80) return false;
  if (!IsAsciiCompatible(GetACP())) return false;
  const void* pNul = memchr(pSrc, 0, nSrcLength);
  memcpy(lpszDst, pSrc, pNul ? static_cast<const char*>(pNul) - pSrc : nSrcLength);
  return true;
}

// nSrcLength bytes of code page nFrom into lpszDst as terminated text of code page nTo. The
// destination is zero-filled first, and again when the text does not fit; 1 on success.
int Convert(UINT nFrom, UINT nTo, char* lpszDst, int nCapacity, const char* pSrc, int nSrcLength) {
  memset(lpszDst, 0, nCapacity);
  if (nSrcLength == 0) return 1;
  if (nCapacity < 2) return 0;
  // nSrcLength < nCapacity: an ASCII text always fits with its terminator.
  if (CopyAscii(lpszDst, pSrc, nSrcLength)) return 1;
  WCHAR stackUnits[kStackUnits];
  std::unique_ptr<WCHAR[]> heapUnits;
  WCHAR* pWide = stackUnits;
  if (nCapacity > kStackUnits) {
    heapUnits.reset(new WCHAR[nCapacity]);
    pWide = heapUnits.get();
  }
  int nWide = MultiByteToWideChar(nFrom, 0, pSrc, nSrcLength, pWide, nCapacity);
  if (nWide <= 0) return 0;
  // The text ends at its first terminator, as a terminated string does.
  nWide = (int)(std::find(pWide, pWide + nWide, WCHAR(0)) - pWide);
  if (nWide == 0) return 1;
  // The last byte stays the terminator.
  if (WideCharToMultiByte(nTo, 0, pWide, nWide, lpszDst, nCapacity - 1, nullptr, nullptr) > 0)
    return 1;
  // A conversion that ran out of room may have filled part of the buffer.
  memset(lpszDst, 0, nCapacity);
  return 0;
}

}  // namespace

int AnsiToUtf8(char* lpszDst, int nCapacity, const char* pSrc, int nSrcLength) {
  if (!lpszDst || !pSrc || nCapacity <= 0 || nSrcLength < 0 || nSrcLength >= nCapacity) return 0;
  return Convert(CP_ACP, CP_UTF8, lpszDst, nCapacity, pSrc, nSrcLength);
}

int Utf8ToAnsi(char* lpszDst, int nCapacity, const char* pSrc, int nSrcLength) {
  if (!lpszDst || !pSrc || nSrcLength <= 0 || nSrcLength >= nCapacity) return 0;
  return Convert(CP_UTF8, CP_ACP, lpszDst, nCapacity, pSrc, nSrcLength);
}
