// Ends with the unhandled exception its argument names, so that a test can see how the runner
// of Windows programs reports a crash: "fault" an access violation (0xC0000005),
// "trap" executes a debug trap (0x80000003).
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "fault") == 0) {
    RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
  } else if (argc == 2 && std::strcmp(argv[1], "trap") == 0) {
    DebugBreak();
  }
  std::fprintf(stderr, "usage: mosri_crash fault|trap\n");
  return 64;
}
