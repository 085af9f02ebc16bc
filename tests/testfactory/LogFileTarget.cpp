/*
 * Keeps one file open behind one LogTarget record, with INVALID_HANDLE_VALUE in hFile as the mark
 * for no file. Open closes the earlier file before it tries the new one, so a failed Open leaves
 * no target.
 */
#include "testfactory/LogFileTarget.h"

#include "platform/Win32.h"

#ifndef FILE_SHARE_DELETE
#define FILE_SHARE_DELETE 0x00000004
#endif

namespace testfactory {

LogFileTarget::LogFileTarget() {
  InitializeCriticalSection(&m_lock);
  m_target.pLock = nullptr;
  m_target.hFile = INVALID_HANDLE_VALUE;
}

LogFileTarget::~LogFileTarget() {
  // Also clears pLock, so the record no longer points at the critical section when that is
  // deleted.
  Close();
  DeleteCriticalSection(&m_lock);
}

bool LogFileTarget::Open(const char* lpszPath, bool bWithLock) {
  Close();
  if (lpszPath == nullptr) return false;
  // Shared for reading, writing and deleting: tests read the file while it is open and
  // remove their temporary folders.
  HANDLE hFile = CreateFileA(lpszPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return false;
  m_target.hFile = hFile;
  m_target.pLock = bWithLock ? &m_lock : nullptr;
  return true;
}

// May be called again at once: the reset handle keeps a second call from closing it twice.
void LogFileTarget::Close() {
  if (m_target.hFile != INVALID_HANDLE_VALUE) CloseHandle(m_target.hFile);
  m_target.hFile = INVALID_HANDLE_VALUE;
  m_target.pLock = nullptr;
}

LogTarget* LogFileTarget::Target() { return m_target.hFile == INVALID_HANDLE_VALUE ? nullptr : &m_target; }

}  // namespace testfactory
