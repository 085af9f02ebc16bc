// The module's side of the framework's log facility.
//
// A binding registers once, at construction, with the factory of a MosFact.dll that is already
// loaded (nothing is loaded for it); the factory fills its two flag words and may hand out the
// shared log file with the lock that serialises writes to it. Without a factory the binding
// stays silent for its whole life. The flag words are read afresh for every line; the factory
// keeps their addresses, so a binding must not move (it cannot be copied).
//
//   TLogBinding log(0);          // the wire codec: a fresh binding per line
//   log.Trace("fmt %d", x);      // "[T<tid>][M<id>][Trace]<text>\n"
//   log.Error("fmt %d", x);
//
// Debugger line: "[T%d][M%d][%s]%s\n" (thread ID, component ID, level name, text). File line:
// "%d\t%02d:%02d:%02d\t[P%d]%s" (module-wide counter from 0, local time, process ID, the
// debugger line), appended at the current end of the file under the factory's lock.
#pragma once

#include <stdarg.h>

#include "mosri/Factory.h"
#include "platform/Win32.h"

enum { MOSRI_LOG_LINE_BYTES = 1024 };

class TLogBinding {
 public:
  explicit TLogBinding(int nComponentId);
  TLogBinding(const TLogBinding&) = delete;
  TLogBinding& operator=(const TLogBinding&) = delete;

  // A line at level "Trace" (flag bit 2) / "Error" (flag bit 1) to each output that has it set.
  void Trace(const char* lpszFormat, ...) __attribute__((format(printf, 2, 3)));
  void Error(const char* lpszFormat, ...) __attribute__((format(printf, 2, 3)));

  // The step behind both: formats the caller's text once and composes the line around it.
  void WriteLine(DWORD dwToDebugger, DWORD dwToFile, const char* lpszLevel, const char* lpszFormat,
                 va_list args);
  // Appends one composed line to the log file.
  void WriteFileLine(const char* lpszLine);

 private:
  DWORD dwDebugFlags = 0;
  DWORD dwFileFlags = 0;
  HANDLE hFile = INVALID_HANDLE_VALUE;
  CRITICAL_SECTION* pLock = nullptr;
  const int nComponentId;
};

// Formats into pBuffer (nCapacity bytes, always terminated). 1 when the text fitted; when it was
// cut, bAllowTruncation (1 or 0). 0 for a null buffer or format or a capacity below 1.
int FormatBounded(char* pBuffer, int nCapacity, int bAllowTruncation, const char* lpszFormat, ...)
    __attribute__((format(printf, 4, 5)));
