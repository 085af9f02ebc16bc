// An environment variable of the process set (or unset) for one scope and put back as it was
// at its end. Values are UTF-8; on Windows they go through the wide calls, so that a value may
// hold characters the ANSI code page lacks. Not for tests whose threads read the environment
// meanwhile.
#pragma once

#include <string>

namespace mosri_test {

class ScopedVariable {
 public:
  ScopedVariable(const std::string& strName, const std::string& strUtf8Value);
  explicit ScopedVariable(const std::string& strName);  // unset for the scope
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string m_strName;
  bool m_bWasSet = false;
  std::string m_strOldValue;
};

}  // namespace mosri_test
