// printf into a std::string, for expected debugger-output lines that hold numbers.
#pragma once

#include <stdarg.h>
#include <stdio.h>

#include <string>

namespace moduletest {

inline std::string Printf(const char* lpszFormat, ...) __attribute__((format(printf, 1, 2)));
inline std::string Printf(const char* lpszFormat, ...) {
  char szText[512];
  va_list args;
  va_start(args, lpszFormat);
  vsnprintf(szText, sizeof szText, lpszFormat, args);
  va_end(args);
  return szText;
}

}  // namespace moduletest
