#include "runtime/ControlEscape.h"

#include <stdio.h>
#include <string.h>

#include "platform/Win32.h"

namespace {

const char kHex[] = "0123456789abcdef";

// The escape of one control byte (C0 or DEL) into szEscape; returns its length.
size_t ByteEscape(unsigned char c, char (&szEscape)[8]) {
  char chNamed = c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r' : 0;
  szEscape[0] = '\\';
  if (chNamed) {
    szEscape[1] = chNamed;
    return 2;
  }
  szEscape[1] = 'x';
  // One hex digit for each half of the byte: 0x1b gives 1 and b.
  szEscape[2] = kHex[c >> 4];
  szEscape[3] = kHex[c & 0x0F];
  return 4;
}

}  // namespace

size_t EscapeControls(const char* pText, size_t nText, char* pOut, size_t nOutSize, bool bUtf8) {
  if (!pOut || nOutSize == 0) return 0;
  size_t nOut = 0;
  for (size_t i = 0; pText && i < nText; ++i) {
    const unsigned char c = static_cast<unsigned char>(pText[i]);
    char szPiece[8] = {static_cast<char>(c)};
    size_t nPiece = 1;
    size_t nUsed = 1;
    if (c < 0x20 || c == 0x7F) {
      nPiece = ByteEscape(c, szPiece);
    } else if (bUtf8 && c == 0xC2 && i + 1 < nText &&
               (static_cast<unsigned char>(pText[i + 1]) & 0xE0) == 0x80) {
      const unsigned char chSecond = static_cast<unsigned char>(pText[i + 1]);
      nPiece = static_cast<size_t>(
          snprintf(szPiece, sizeof szPiece, "\\u00%c%c", kHex[chSecond >> 4], kHex[chSecond & 0x0F]));
      nUsed = 2;
    }
    if (nOut + nPiece > nOutSize - 1) break;
    memcpy(pOut + nOut, szPiece, nPiece);
    nOut += nPiece;
    i += nUsed - 1;
  }
  pOut[nOut] = '\0';
  return nOut;
}

const char* EscapeAnsiText(const char* lpszText, char* pOut, size_t nOutSize) {
  EscapeControls(lpszText, lpszText ? strlen(lpszText) : 0, pOut, nOutSize, GetACP() == CP_UTF8);
  return pOut;
}
