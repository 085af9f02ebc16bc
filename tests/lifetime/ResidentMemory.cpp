/*
 * Reads the process's resident memory from the system and tells whether that figure can be used to
 * judge the code. The two are independent: ResidentKiB() still returns a number under a memory
 * tool, so a caller has to ask UnderMemoryTool() as well.
 */
#include "ResidentMemory.h"

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#endif

namespace lifetimetest {

long ResidentKiB() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
  // A working set of 0 is treated as not reported.
  return counters.WorkingSetSize ? static_cast<long>(counters.WorkingSetSize / 1024) : -1;
#else
  FILE* pFile = fopen("/proc/self/statm", "r");
  if (!pFile) return -1;
  long nTotalPages = 0, nResidentPages = 0;
  const int nRead = fscanf(pFile, "%ld %ld", &nTotalPages, &nResidentPages);
  fclose(pFile);
  if (nRead != 2) return -1;
  // statm counts pages: with 4096-byte pages, 1000 resident pages give 1000 * 4 = 4000 KiB.
  return nResidentPages * (sysconf(_SC_PAGESIZE) / 1024);
#endif
}

// g++ says ThreadSanitizer with __SANITIZE_THREAD__, clang++ with __has_feature.
#if defined(__SANITIZE_THREAD__)
#define MOSRI_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
// The test is nested because a preprocessor without __has_feature could not parse the call in a
// joint condition.
#define MOSRI_UNDER_TSAN 1
#endif
#endif

bool UnderMemoryTool() {
#if defined(MOSRI_UNDER_TSAN)
  return true;
#elif defined(_WIN32)
  return false;
#else
  // valgrind preloads its own allocator as vgpreload_<tool>-<platform>.so.
  const char* lpszPreload = getenv("LD_PRELOAD");
  return lpszPreload && strstr(lpszPreload, "vgpreload");
#endif
}

}  // namespace lifetimetest
