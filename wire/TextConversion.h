// Texts cross the wire in UTF-8 and live in the module in the system's ANSI code page.
#pragma once

// ANSI -> UTF-8. Does nothing (returns 0, destination untouched) for a null pointer, a
// capacity <= 0 or a source length outside 0..capacity-1. Otherwise the destination is
// zero-filled and receives the terminated UTF-8 text; 1 when it holds the whole text.
int AnsiToUtf8(char* lpszDst, int nCapacity, const char* pSrc, int nSrcLength);
// The same conversion for a caller that takes the text by its length: the UTF-8 length, or -1
// (also for the arguments AnsiToUtf8 does nothing for). The text is terminated; the bytes
// after it are not zero-filled.
int AnsiToUtf8Text(char* lpszDst, int nCapacity, const char* pSrc, int nSrcLength);

// UTF-8 -> ANSI. Does nothing (returns 0) for a null pointer or a source length outside
// 1..capacity-1. Otherwise 1 when the terminated ANSI text was stored in the destination;
// on 0 the destination may have been zero-filled.
int Utf8ToAnsi(char* lpszDst, int nCapacity, const char* pSrc, int nSrcLength);
