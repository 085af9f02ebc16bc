// The resident memory of the running process, for tests that watch it stay flat.
#pragma once

namespace lifetimetest {

// Resident set (Linux: /proc/self/statm) or working set (Windows: GetProcessMemoryInfo) in
// KiB; -1 when the platform does not tell.
long ResidentKiB();

// True when the process runs under a tool whose own memory grows as the code runs (valgrind,
// ThreadSanitizer), so its resident memory says nothing about the code's.
bool UnderMemoryTool();

}  // namespace lifetimetest
