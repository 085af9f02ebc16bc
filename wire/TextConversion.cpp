#include "wire/TextConversion.h"

#include <string.h>

#include <algorithm>

#include "platform/Win32.h"
#include "wire/ScratchBlock.h"

namespace {

// The wide form of the record fields fits on the stack; a longer capacity gets a heap block.
using WideUnits = ScratchBlock<WCHAR, 512>;

// The ANSI code pages whose bytes below 0x80 are the ASCII characters, as they are in UTF-8.
bool IsAsciiCompatible(UINT nCodePage) {
  switch (nCodePage) {
    case 874:
    case 932:
    case 936:
    case 949:
    case 950:
    case CP_UTF8:
      return true;
    default:
      return nCodePage >= 1250 && nCodePage <= 1258;
  }
}

// A text of ASCII bytes only reads the same in both code pages: it is copied, up to its first
// terminator, instead of going through UTF-16 twice. Most answers and many server texts are.
// Its length, or -1 when the text is not ASCII.
int CopyAscii(char* lpszDst, const char* pSrc, int nSrcLength) {
  for (int i = 0; i < nSrcLength; ++i)
    if (static_cast<unsigned char>(pSrc[i]) >= 0x80) return -1;
  if (!IsAsciiCompatible(GetACP())) return -1;
  const void* pNul = memchr(pSrc, 0, nSrcLength);
  const int nLength = pNul ? int(static_cast<const char*>(pNul) - pSrc) : nSrcLength;
  memcpy(lpszDst, pSrc, nLength);
  lpszDst[nLength] = '\0';
  return nLength;
}

// nSrcLength (< nCapacity) bytes of code page nFrom into lpszDst as terminated text of code
// page nTo; the length of the text, or -1 when it cannot be converted or does not fit. With
// bZeroFill the destination is zero-filled first, and again on failure; without it the bytes
// after the terminator are left as they were, and on failure so is part of the text.
int Convert(UINT nFrom, UINT nTo, char* lpszDst, int nCapacity, const char* pSrc, int nSrcLength,
            bool bZeroFill) {
  if (bZeroFill) memset(lpszDst, 0, nCapacity);
  lpszDst[0] = '\0';
  if (nSrcLength == 0) return 0;
  if (nCapacity < 2) return -1;
  // nSrcLength < nCapacity: an ASCII text always fits with its terminator.
  const int nAscii = CopyAscii(lpszDst, pSrc, nSrcLength);
  if (nAscii >= 0) return nAscii;
  // Not zero-filled: the conversion says how much it wrote.
  WideUnits wide(nCapacity, WideUnits::kUnfilled);
  WCHAR* pWide = wide.Data();
  int nWide = MultiByteToWideChar(nFrom, 0, pSrc, nSrcLength, pWide, nCapacity);
  if (nWide <= 0) return -1;
  // The text ends at its first terminator, as a terminated string does.
  nWide = (int)(std::find(pWide, pWide + nWide, WCHAR(0)) - pWide);
  if (nWide == 0) return 0;
  // The last byte stays the terminator.
  const int nBytes = WideCharToMultiByte(nTo, 0, pWide, nWide, lpszDst, nCapacity - 1, nullptr, nullptr);
  if (nBytes > 0) {
    lpszDst[nBytes] = '\0';
    return nBytes;
  }
  // A conversion that ran out of room may have filled part of the buffer.
  if (bZeroFill) memset(lpszDst, 0, nCapacity);
  return -1;
}

bool AcceptsAnsi(const char* lpszDst, int nCapacity, const char* pSrc, int nSrcLength) {
  return lpszDst && pSrc && nCapacity > 0 && nSrcLength >= 0 && nSrcLength < nCapacity;
}

}  // namespace

int AnsiToUtf8(char* lpszDst, int nCapacity, const char* pSrc, int nSrcLength) {
  if (!AcceptsAnsi(lpszDst, nCapacity, pSrc, nSrcLength)) return 0;
  return Convert(CP_ACP, CP_UTF8, lpszDst, nCapacity, pSrc, nSrcLength, true) >= 0;
}

int AnsiToUtf8Text(char* lpszDst, int nCapacity, const char* pSrc, int nSrcLength) {
  if (!AcceptsAnsi(lpszDst, nCapacity, pSrc, nSrcLength)) return -1;
  return Convert(CP_ACP, CP_UTF8, lpszDst, nCapacity, pSrc, nSrcLength, false);
}

int Utf8ToAnsi(char* lpszDst, int nCapacity, const char* pSrc, int nSrcLength) {
  if (!lpszDst || !pSrc || nSrcLength <= 0 || nSrcLength >= nCapacity) return 0;
  return Convert(CP_UTF8, CP_ACP, lpszDst, nCapacity, pSrc, nSrcLength, true) >= 0;
}
