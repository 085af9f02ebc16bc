// Owns a file handle of CreateFileA and closes it, unless it is handed on first.
#pragma once

#include "platform/Win32.h"

namespace mosfact {

class FileHandle {
 public:
  explicit FileHandle(HANDLE hFile) : m_hFile(hFile) {}
  ~FileHandle() {
    if (IsOpen()) CloseHandle(m_hFile);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return m_hFile; }
  HANDLE Release() {
    HANDLE hFile = m_hFile;
    m_hFile = INVALID_HANDLE_VALUE;
    return hFile;
  }

 private:
  HANDLE m_hFile;
};

}  // namespace mosfact
