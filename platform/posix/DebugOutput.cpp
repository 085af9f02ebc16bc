// Debugger output goes to the file MOSRI_DEBUG_LOG names, read at every call so that a test
// can redirect it at run time. One write() per text, O_APPEND: texts of several threads (and
// processes) never interleave.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "platform/Win32.h"

extern "C" void OutputDebugStringA(const char* lpszText) {
  const char* lpszLog = getenv("MOSRI_DEBUG_LOG");
  if (lpszText == nullptr || lpszLog == nullptr || *lpszLog == '\0') return;
  size_t nLength = strlen(lpszText);
  if (strcmp(lpszLog, "-") == 0) {
    ssize_t nIgnored = write(STDERR_FILENO, lpszText, nLength);
    (void)nIgnored;
    return;
  }
  int fd = open(lpszLog, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ssize_t nIgnored = write(fd, lpszText, nLength);
  (void)nIgnored;
  close(fd);
}

extern "C" void DebugBreak(void) { raise(SIGTRAP); }
