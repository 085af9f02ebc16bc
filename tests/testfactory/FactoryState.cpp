/*
 * Holds the library's single state, built on first use, and passes printf-style lines to its
 * journal.
 */
#include "testfactory/FactoryState.h"

#include <stdarg.h>

namespace testfactory {

FactoryState& State() {
  static FactoryState s_state;
  return s_state;
}

void Record(const char* lpszFormat, ...) {
  va_list args;
  va_start(args, lpszFormat);
  State().Calls.RecordV(lpszFormat, args);
  va_end(args);
}

}  // namespace testfactory
