/*
 * Turns calls into text lines and guards the list with one mutex. Formatting happens before the
 * lock is taken, so threads wait for each other only while a line is appended or read.
 */
#include "testfactory/Journal.h"

#include <stdio.h>

namespace testfactory {

void Journal::RecordV(const char* lpszFormat, va_list args) {
  if (!m_bOn) return;
  va_list argsAgain;
  va_copy(argsAgain, args);
  // This pass only measures and uses up args, hence the copy for the second.
  const int nLength = vsnprintf(nullptr, 0, lpszFormat, args);
  std::string strLine;
  if (nLength > 0) {
    // One extra character for the terminating null, cut off again below: "Connect" needs 7 + 1.
    strLine.resize(static_cast<size_t>(nLength) + 1);
    vsnprintf(&strLine[0], strLine.size(), lpszFormat, argsAgain);
    strLine.resize(static_cast<size_t>(nLength));
  }
  va_end(argsAgain);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lstLines.push_back(std::move(strLine));
}

int Journal::Count() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<int>(m_lstLines.size());
}

const char* Journal::Line(int nIndex) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_lstLines.size()) return nullptr;
  return m_lstLines[static_cast<size_t>(nIndex)].c_str();
}

void Journal::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lstLines.clear();
}

}  // namespace testfactory
