// Stands in for the Windows SDK's <string.h>, which this machine lacks, when the public
// headers are compiled for the MSVC ABI: the declarations they use, as the SDK has them.
#pragma once

#include <stddef.h>

extern "C" {
void* __cdecl memcpy(void* pDst, const void* pSrc, size_t nBytes);
void* __cdecl memset(void* pDst, int nValue, size_t nBytes);
size_t __cdecl strlen(const char* lpszText);
}
