// Path forms: the layer hands out Windows paths ('\', in the ANSI code page) and takes either
// separator back. The file system's names are UTF-8, so a name outside ASCII is converted on
// the way in and out, as Windows converts the ANSI paths of its ...A calls to and from its
// UTF-16 names: a character the ANSI code page lacks comes out as '?', so an ANSI path cannot
// name it (under the ANSI code page 65001 the bytes pass as they are).
#pragma once

#include <string>

namespace mosri_posix {

// The path with every '\' turned into '/', in UTF-8, for the file-system calls.
std::string PosixPath(const char* lpszPath);
// A file-system path with every '/' turned into '\', in the ANSI code page, as handed to callers.
std::string WindowsPath(const std::string& strPath);

// PosixPath for one file-system call, without the heap for an ASCII path of ordinary length:
// calls that run for every log binding (the settings stamp) would otherwise make a string each
// time.
class PosixPathBuffer {
 public:
  explicit PosixPathBuffer(const char* lpszPath);
  PosixPathBuffer(const PosixPathBuffer&) = delete;
  PosixPathBuffer& operator=(const PosixPathBuffer&) = delete;
  const char* c_str() const { return m_lpszPath; }

 private:
  enum { INLINE_CHARS = 512 };
  char m_szInline[INLINE_CHARS];
  std::string m_strLong;  // a longer path, or one to convert
  const char* m_lpszPath;
};

}  // namespace mosri_posix
