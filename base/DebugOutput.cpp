#include "base/DebugOutput.h"

#include <stdarg.h>
#include <stdio.h>

#include "platform/Win32.h"

void DebugOutput(const char* lpszFormat, ...) {
  char szLine[MOSRI_DEBUG_LINE_CHARS + 1] = {0};
  va_list args;
  va_start(args, lpszFormat);
  vsnprintf(szLine, sizeof szLine, lpszFormat, args);
  va_end(args);
  szLine[MOSRI_DEBUG_LINE_CHARS] = '\0';
  OutputDebugStringA(szLine);
}
