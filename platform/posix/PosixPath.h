// Path forms: the layer hands out Windows paths ('\') and takes either separator back.
#pragma once

#include <string>

namespace mosri_posix {

// The path with every '\' turned into '/', for the file-system calls.
std::string PosixPath(const char* lpszPath);
// The path with every '/' turned into '\', as handed to callers.
std::string WindowsPath(const std::string& strPath);

// PosixPath for one file-system call, without the heap for a path of ordinary length: calls
// that run for every log binding (the settings stamp) would otherwise make a string each time.
class PosixPathBuffer {
 public:
  explicit PosixPathBuffer(const char* lpszPath);
  PosixPathBuffer(const PosixPathBuffer&) = delete;
  PosixPathBuffer& operator=(const PosixPathBuffer&) = delete;
  const char* c_str() const { return m_lpszPath; }

 private:
  enum { INLINE_CHARS = 512 };
  char m_szInline[INLINE_CHARS];
  std::string m_strLong;  // a longer path
  const char* m_lpszPath;
};

}  // namespace mosri_posix
