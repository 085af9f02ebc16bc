// GetACP, MultiByteToWideChar and WideCharToMultiByte over the code-page tables, with the
// argument checks, size queries and error codes of Windows.
#include <stdlib.h>
#include <string.h>

#include <mutex>

#include "platform/Win32.h"
#include "platform/posix/CodePage.h"
#include "platform/posix/TableCodePage.h"
#include "platform/posix/Utf8CodePage.h"

namespace mosri_posix {
namespace {

const UINT kDefaultAnsiCodePage = 936;
const DWORD kMultiByteFlags = MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
const DWORD kWideCharFlags = WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR |
                             WC_ERR_INVALID_CHARS | WC_NO_BEST_FIT_CHARS;

size_t WideLength(const WCHAR* lpSrc) {
  size_t n = 0;
  while (lpSrc[n] != 0) ++n;
  return n;
}

}  // namespace

namespace {

// The tables are filled on first use and freed when the library (or program) that holds
// this copy of the layer is unloaded, after its detach routine, which may still convert
// text. Plain pointers: C++ static objects are destroyed at exit before that routine runs.
const CodePage* g_pPages[3];
std::once_flag g_filled[3];

__attribute__((destructor(101))) void FreeCodePages() {
  for (const CodePage*& pPage : g_pPages) {
    delete pPage;
    pPage = nullptr;
  }
}

const CodePage* MakeCodePage(size_t nIndex) {
  switch (nIndex) {
    case 0:
      return TableCodePage::Make936().release();
    case 1:
      return TableCodePage::Make1252().release();
    default:
      return new Utf8CodePage();
  }
}

}  // namespace

const CodePage* FindCodePage(UINT nCodePage) {
  if (nCodePage == CP_ACP) nCodePage = GetACP();
  size_t nIndex;
  switch (nCodePage) {
    case 936:
      nIndex = 0;
      break;
    case 1252:
      nIndex = 1;
      break;
    case CP_UTF8:
      nIndex = 2;
      break;
    default:
      return nullptr;
  }
  std::call_once(g_filled[nIndex], [nIndex] { g_pPages[nIndex] = MakeCodePage(nIndex); });
  return g_pPages[nIndex];
}

}  // namespace mosri_posix

using mosri_posix::CodePage;

namespace {

// MOSRI_ACP may name another of the supported code pages; anything else keeps 936, so that
// the ANSI code page always converts.
UINT AnsiCodePageOfEnvironment() {
  const char* lpszAcp = getenv("MOSRI_ACP");
  if (lpszAcp == nullptr || *lpszAcp == '\0') return mosri_posix::kDefaultAnsiCodePage;
  char* pEnd = nullptr;
  unsigned long nCodePage = strtoul(lpszAcp, &pEnd, 10);
  if (*pEnd != '\0' || nCodePage == CP_ACP || nCodePage > 0xFFFF ||
      mosri_posix::FindCodePage((UINT)nCodePage) == nullptr) {
    return mosri_posix::kDefaultAnsiCodePage;
  }
  return (UINT)nCodePage;
}

}  // namespace

// Read once, at the first use: like the system's ANSI code page, a setting of the process's
// start, and every conversion asks for it.
extern "C" UINT GetACP(void) {
  static const UINT nAnsiCodePage = AnsiCodePageOfEnvironment();
  return nAnsiCodePage;
}

extern "C" int MultiByteToWideChar(UINT nCodePage, DWORD dwFlags, const char* lpSrc, int nSrc, WCHAR* lpDst,
                                   int nDst) {
  const CodePage* pPage = mosri_posix::FindCodePage(nCodePage);
  if (pPage == nullptr || lpSrc == nullptr || nSrc == 0 || nDst < 0 || (lpDst == nullptr && nDst != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (dwFlags & ~mosri_posix::kMultiByteFlags) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  const uint8_t* pNext = (const uint8_t*)lpSrc;
  size_t nLeft = nSrc < 0 ? strlen(lpSrc) + 1 : (size_t)nSrc;  // -1: up to and with the NUL
  size_t nCount = 0;
  while (nLeft > 0) {
    mosri_posix::DecodedChar ch = pPage->Decode(pNext, nLeft);
    if (!ch.bValid && (dwFlags & MB_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
    if (nDst != 0) {
      if (nCount + ch.nUnits > (size_t)nDst) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      memcpy(lpDst + nCount, ch.units, ch.nUnits * sizeof(WCHAR));
    }
    nCount += ch.nUnits;
    pNext += ch.nBytes;
    nLeft -= ch.nBytes;
  }
  if (nCount > 0x7FFFFFFF) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return (int)nCount;
}

extern "C" int WideCharToMultiByte(UINT nCodePage, DWORD dwFlags, const WCHAR* lpSrc, int nSrc, char* lpDst,
                                   int nDst, const char* lpDefaultChar, BOOL* pUsedDefault) {
  const CodePage* pPage = mosri_posix::FindCodePage(nCodePage);
  if (pPage == nullptr || lpSrc == nullptr || nSrc == 0 || nDst < 0 || (lpDst == nullptr && nDst != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (dwFlags & ~mosri_posix::kWideCharFlags) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // The default character of the caller: its first character, one byte or a lead byte and
  // its trail byte.
  uint8_t defaultChar[2] = {'?', 0};
  size_t nDefault = 1;
  if (!pPage->IsUnicode() && lpDefaultChar != nullptr && lpDefaultChar[0] != '\0') {
    mosri_posix::DecodedChar ch = pPage->Decode((const uint8_t*)lpDefaultChar, strlen(lpDefaultChar));
    nDefault = ch.nBytes;
    memcpy(defaultChar, lpDefaultChar, nDefault);
  }
  bool bUsedDefault = false;
  const char16_t* pNext = lpSrc;
  size_t nLeft = nSrc < 0 ? mosri_posix::WideLength(lpSrc) + 1 : (size_t)nSrc;
  size_t nCount = 0;
  while (nLeft > 0) {
    mosri_posix::EncodedChar ch = pPage->Encode(pNext, nLeft);
    const uint8_t* pBytes = ch.bytes;
    size_t nBytes = (size_t)ch.nBytes;
    if (!ch.bMapped) {
      if (pPage->IsUnicode() && (dwFlags & WC_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
      }
      if (!pPage->IsUnicode()) {
        bUsedDefault = true;
        pBytes = defaultChar;
        nBytes = nDefault;
      }
    }
    if (nDst != 0) {
      if (nCount + nBytes > (size_t)nDst) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      memcpy(lpDst + nCount, pBytes, nBytes);
    }
    nCount += nBytes;
    pNext += ch.nUnits;
    nLeft -= ch.nUnits;
  }
  // UTF-8 has no default character: the flag is left alone there, as Wine does.
  if (pUsedDefault != nullptr && !pPage->IsUnicode()) *pUsedDefault = bUsedDefault ? TRUE : FALSE;
  if (nCount > 0x7FFFFFFF) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return (int)nCount;
}
