// The few Win32 types the public interfaces use, without <windows.h>: a game may include the
// Windows headers (<windows.h>, <winsock2.h>, with or without WIN32_LEAN_AND_MEAN and
// NOMINMAX) before or after these, and no Windows macro leaks from here. On Windows each
// type is declared exactly as the Windows headers declare it, so both declarations name the
// very same type. On Linux they come from the project's POSIX platform layer, with the same
// names and sizes.
#pragma once

#ifdef _WIN32
typedef unsigned long DWORD;
typedef unsigned char BYTE;
typedef void* HANDLE;
// STRICT (the Windows headers' default) makes module handles a pointer type of their own;
// define NO_STRICT, if at all, before every header.
#ifdef NO_STRICT
typedef HANDLE HINSTANCE;
#else
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
#endif
typedef HINSTANCE HMODULE;
struct _RTL_CRITICAL_SECTION;
typedef _RTL_CRITICAL_SECTION RTL_CRITICAL_SECTION;
typedef RTL_CRITICAL_SECTION CRITICAL_SECTION;
#else
#include <stdint.h>

typedef uint32_t DWORD;
typedef unsigned char BYTE;
typedef void* HANDLE;
typedef void* HINSTANCE;  // the handle dlopen returns
typedef HINSTANCE HMODULE;
struct MosriCriticalSection;  // a recursive mutex of the platform layer
typedef MosriCriticalSection CRITICAL_SECTION;

// Linux has one C calling convention.
#ifndef __cdecl
#define __cdecl
#endif
#endif
