#include "testfactory/Journal.h"

#include <stdio.h>

namespace testfactory {

void Journal::RecordV(const char* lpszFormat, va_list args) {
  va_list argsAgain;
  va_copy(argsAgain, args);
  const int nLength = vsnprintf(nullptr, 0, lpszFormat, args);
  std::string strLine;
  if (nLength > 0) {
    strLine.resize(static_cast<size_t>(nLength) + 1);
    vsnprintf(&strLine[0], strLine.size(), lpszFormat, argsAgain);
    strLine.resize(static_cast<size_t>(nLength));
  }
  va_end(argsAgain);
  m_lstLines.push_back(std::move(strLine));
}

const char* Journal::Line(int nIndex) const {
  if (nIndex < 0 || nIndex >= Count()) return nullptr;
  return m_lstLines[static_cast<size_t>(nIndex)].c_str();
}

}  // namespace testfactory
