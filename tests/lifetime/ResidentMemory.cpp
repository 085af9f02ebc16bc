#include "ResidentMemory.h"

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <stdio.h>
#include <unistd.h>
#endif

namespace lifetimetest {

long ResidentKiB() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return -1;
  return counters.WorkingSetSize ? static_cast<long>(counters.WorkingSetSize / 1024) : -1;
#else
  FILE* pFile = fopen("/proc/self/statm", "r");
  if (!pFile) return -1;
  long nTotalPages = 0, nResidentPages = 0;
  const int nRead = fscanf(pFile, "%ld %ld", &nTotalPages, &nResidentPages);
  fclose(pFile);
  if (nRead != 2) return -1;
  return nResidentPages * (sysconf(_SC_PAGESIZE) / 1024);
#endif
}

}  // namespace lifetimetest
