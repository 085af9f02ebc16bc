// The path terms of the INI chain, and the fixed-buffer pieces they are built from.
#include <stdio.h>
#include <string.h>

#include "runtime/IniChain.h"
#include "runtime/PathPieces.h"

namespace mosri_path {

bool CopyWhole(char* pOut, int nOutSize, const char* lpszSrc) {
  if (!pOut || nOutSize <= 0 || !lpszSrc) return false;
  size_t nLength = strlen(lpszSrc);
  // The terminator needs a byte as well: an 8-byte buffer takes 7 characters and refuses 8.
  if (nLength >= static_cast<size_t>(nOutSize)) return false;
  memcpy(pOut, lpszSrc, nLength + 1);
  return true;
}

bool CopyPrefix(char* pOut, int nOutSize, const char* pSrc, int nCount) {
  if (!pOut || nOutSize <= 0 || !pSrc || nCount < 0) return false;
  if (nCount >= nOutSize) {
    pOut[0] = '\0';
    return false;
  }
  // Copies by count, so pSrc may be the middle of a longer text and needs no terminator at nCount.
  memcpy(pOut, pSrc, static_cast<size_t>(nCount));
  pOut[nCount] = '\0';
  return true;
}

bool Append(char* pOut, int nOutSize, const char* lpszSrc) {
  if (!pOut || nOutSize <= 0 || !lpszSrc) return false;
  // The search stops at nOutSize, so a buffer without a terminator is refused rather than read
  // past its end.
  const void* pEnd = memchr(pOut, '\0', static_cast<size_t>(nOutSize));
  if (!pEnd) return false;
  size_t nHave = static_cast<size_t>(static_cast<const char*>(pEnd) - pOut);
  size_t nAdd = strlen(lpszSrc);
  if (nHave + nAdd >= static_cast<size_t>(nOutSize)) return false;
  memcpy(pOut + nHave, lpszSrc, nAdd + 1);
  return true;
}

void FormatInDirectory(char* pOut, int nOutSize, int nMaxChars, const char* lpszDirectory,
                       const char* lpszName) {
  if (!pOut || nOutSize <= 0) return;
  // The tighter limit wins: nMaxChars 255 with nOutSize 260 keeps 255 characters, with nOutSize
  // 100 only 99. A negative nMaxChars gives an empty text.
  int nLimit = nMaxChars < nOutSize - 1 ? nMaxChars : nOutSize - 1;
  if (nLimit < 0) nLimit = 0;
  snprintf(pOut, static_cast<size_t>(nLimit) + 1, "%s\\%s", lpszDirectory ? lpszDirectory : "",
           lpszName ? lpszName : "");
}

}  // namespace mosri_path

namespace {

bool IsBlankChar(char ch) { return ch == ' ' || ch == '\t'; }

}  // namespace

bool IsAbsolutePath(const char* lpszPath) {
  if (!lpszPath) return false;
#ifndef _WIN32
  if (lpszPath[0] == '/') return true;
#endif
  // A colon anywhere counts, so "C:a.ini" is absolute as well as "C:\a.ini"; a leading backslash
  // also covers "\\server\share".
  return lpszPath[0] == '\\' || strchr(lpszPath, ':') != nullptr;
}

bool IsBlankText(const char* lpszText) {
  if (!lpszText) return true;
  for (; *lpszText; ++lpszText) {
    if (!IsBlankChar(*lpszText)) return false;
  }
  return true;
}

void TrimText(const char* lpszText, char* pOut, int nOutSize) {
  if (!pOut || nOutSize <= 0) return;
  // Cleared before lpszText is read, so the two must not be the same buffer.
  pOut[0] = '\0';
  if (!lpszText) return;
  const char* pBegin = lpszText;
  while (IsBlankChar(*pBegin)) ++pBegin;
  // For a text of blanks only, pBegin already stands on the terminator; pEnd then equals pBegin
  // and the result is empty.
  const char* pEnd = pBegin + strlen(pBegin);
  while (pEnd > pBegin && IsBlankChar(pEnd[-1])) --pEnd;
  mosri_path::CopyPrefix(pOut, nOutSize, pBegin, static_cast<int>(pEnd - pBegin));
}

void DirectoryPart(const char* lpszFilePath, char* pOut, int nOutSize) {
  if (!pOut || nOutSize <= 0) return;
  pOut[0] = '\0';
  if (!lpszFilePath) return;
  const char* pSeparator = strrchr(lpszFilePath, '\\');
  if (!pSeparator) pSeparator = strrchr(lpszFilePath, '/');
  if (pSeparator) {
    mosri_path::CopyPrefix(pOut, nOutSize, lpszFilePath, static_cast<int>(pSeparator - lpszFilePath) + 1);
    return;
  }
  // Each piece that does not fit is left off; the next one is still tried.
  mosri_path::CopyWhole(pOut, nOutSize, lpszFilePath);
  mosri_path::Append(pOut, nOutSize, "\\");
}

void JoinToDirectory(const char* lpszFilePath, const char* lpszName, char* pOut, int nOutSize) {
  if (!pOut || nOutSize <= 0) return;
  char szDirectory[MOSRI_INI_PATH_CHARS] = {0};
  // Built in a local buffer before pOut is cleared, so lpszFilePath may be pOut itself; lpszName
  // may not.
  DirectoryPart(lpszFilePath, szDirectory, sizeof szDirectory);
  pOut[0] = '\0';
  mosri_path::CopyPrefix(pOut, nOutSize, szDirectory, static_cast<int>(strlen(szDirectory)));
  if (lpszName) mosri_path::Append(pOut, nOutSize, lpszName);
}
