// The few Win32 types the public interfaces use. On Windows they come from <windows.h>; on
// Linux from the project's POSIX platform layer, which keeps the same names and sizes.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <stdint.h>

typedef uint32_t DWORD;
typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef long LONG;
typedef void* HANDLE;
typedef void* HMODULE;   // the handle dlopen returns
typedef void* HINSTANCE;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef void* LPVOID;

#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define TRUE 1
#define FALSE 0
#define WINAPI

// A recursive mutex stands for a Win32 critical section.
typedef struct MosriCriticalSection {
  pthread_mutex_t mutex;
} CRITICAL_SECTION;
#endif
