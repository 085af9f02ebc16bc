// Collects the process's debugger output (every OutputDebugStringA text, from any library)
// while alive. Captures may nest; each sees what was written since it began or was cleared.
//
// Windows: a vectored exception handler receives each text (DBG_PRINTEXCEPTION_C). Linux:
// MOSRI_DEBUG_LOG names a temporary file for the capture's lifetime (the earlier value comes
// back afterwards). A file keeps no write boundaries, so texts are read back as one string,
// or split into lines, the same way on both targets.
#pragma once

#include <string>
#include <vector>

namespace mosri_test {

class DebugCapture {
 public:
  DebugCapture();
  ~DebugCapture();
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  // Every text written since the capture began (or since Clear), concatenated.
  std::string Text() const;
  // Text() cut after each line feed; the line feeds are dropped, a last unfinished line kept.
  std::vector<std::string> Lines() const;
  bool Contains(const std::string& strPart) const;
  void Clear();

 private:
  size_t m_nStart;
};

}  // namespace mosri_test
