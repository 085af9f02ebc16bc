// Bounded string routines: every fixed-size text of the module is written through them.
// Sizes are whole buffer sizes, terminator included. Results: 0 success, 22 invalid argument
// (EINVAL), 34 does not fit (ERANGE; the destination is unchanged).
#pragma once

#include <stdarg.h>

enum { MOSRI_OK = 0, MOSRI_EINVAL = 22, MOSRI_ERANGE = 34 };

// Copies pSrc and its terminator. 34 for nDstSize 0 or a source that does not fit.
int BoundedCopy(char* pDst, int nDstSize, const char* pSrc);
// Copies nCount characters of pSrc (padded with terminators when pSrc is shorter) and
// terminates at pDst[nCount]. An nCount that does not fit empties pDst and returns 22.
int BoundedCopyN(char* pDst, int nDstSize, const char* pSrc, int nCount);
// Appends pSrc to the text in pDst. 22 also when pDst holds no terminator within nDstSize.
int BoundedAppend(char* pDst, int nDstSize, const char* pSrc);
// Formats at most nMaxCount characters (nBufSize - 1 when nMaxCount is -1 or larger) and
// terminates after them. Returns the characters written, or -1 when the output was cut or the
// arguments are invalid (then nothing is written).
int BoundedFormat(char* pBuf, int nBufSize, int nMaxCount, const char* lpszFormat, va_list args);
// BoundedFormat with its arguments in place.
int BoundedPrint(char* pBuf, int nBufSize, int nMaxCount, const char* lpszFormat, ...)
    __attribute__((format(printf, 4, 5)));
