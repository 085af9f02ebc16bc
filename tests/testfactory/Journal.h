// The call journal of the test factory: one text line per call, oldest first. Lines live in a
// deque, so a pointer handed out by Line stays valid while lines are added, until Clear.
// Lines may come from several threads at once (log bindings register from any thread).
#pragma once

#include <stdarg.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>

namespace testfactory {

class Journal {
 public:
  // Appends one line, formatted as by vprintf.
  void RecordV(const char* lpszFormat, va_list args);
  int Count() const;
  // Line nIndex, or null outside the journal.
  const char* Line(int nIndex) const;
  void Clear();
  // While off, RecordV records nothing.
  void SetOn(bool bOn) { m_bOn = bOn; }

 private:
  std::atomic<bool> m_bOn{true};
  mutable std::mutex m_mutex;
  std::deque<std::string> m_lstLines;
};

// A text argument as the journal shows it: the text, or "(null)".
inline const char* JournalText(const char* lpszText) { return lpszText ? lpszText : "(null)"; }

}  // namespace testfactory
