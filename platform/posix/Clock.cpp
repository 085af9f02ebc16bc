// Tick count and the process and thread IDs.
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "platform/Win32.h"

extern "C" DWORD GetTickCount(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  uint64_t nMs = (uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_nsec / 1000000u;
  return (DWORD)nMs;  // wraps after 49.7 days, as on Windows
}

extern "C" DWORD GetCurrentThreadId(void) { return (DWORD)syscall(SYS_gettid); }

extern "C" DWORD GetCurrentProcessId(void) { return (DWORD)getpid(); }
