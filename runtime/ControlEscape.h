// Text from outside (the server's messages and questions) made inert before it enters a log
// line, the debugger output or a terminal: every control character is written as an escape, so
// the text can neither end a line and start a forged one nor steer a terminal.
//
//   "\t", "\n", "\r" by name; the other C0 controls and DEL as "\xHH" ("\x1b");
//   with bUtf8 also the C1 controls U+0080 to U+009F (bytes C2 80 to C2 9F) as "\u0080".
//
// Every other byte passes unchanged. No byte of a multi-byte character is a control character
// in code page 936 or in UTF-8, so Chinese text stays readable. A backslash is not doubled: it
// separates paths and is a trail byte of many code page 936 characters.
#pragma once

#include <stddef.h>

// Writes the escaped form of nText bytes into pOut, at most nOutSize - 1 characters and a
// terminator; what does not fit is left off before a whole byte or escape. Returns the
// characters written (0, and nothing written, when nOutSize is 0).
size_t EscapeControls(const char* pText, size_t nText, char* pOut, size_t nOutSize, bool bUtf8);

// A NUL-terminated text in the system's ANSI code page (UTF-8 when that is 65001), escaped
// into pOut as above. Returns pOut.
const char* EscapeAnsiText(const char* lpszText, char* pOut, size_t nOutSize);
