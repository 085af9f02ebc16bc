// LockFileEx and UnlockFileEx over the open file description locks of fcntl.
#include <errno.h>
#include <fcntl.h>

#include "platform/Win32.h"
#include "platform/posix/LastError.h"

namespace {

// The range of a call: its start from the OVERLAPPED, its length from the two halves.
bool RangeOf(DWORD nBytesLow, DWORD nBytesHigh, const OVERLAPPED* pOverlapped, struct flock* pLock) {
  if (pOverlapped == nullptr) return false;
  const uint64_t nStart = ((uint64_t)pOverlapped->OffsetHigh << 32) | pOverlapped->Offset;
  const uint64_t nLength = ((uint64_t)nBytesHigh << 32) | nBytesLow;
  if (nLength == 0 || nStart > (uint64_t)INT64_MAX || nLength > (uint64_t)INT64_MAX - nStart) return false;
  *pLock = {};
  pLock->l_whence = SEEK_SET;
  pLock->l_start = (off_t)nStart;
  pLock->l_len = (off_t)nLength;
  return true;
}

BOOL Apply(HANDLE hFile, int nCommand, struct flock* pLock) {
  int nResult;
  do {
    nResult = fcntl((int)(intptr_t)hFile, nCommand, pLock);
  } while (nResult != 0 && errno == EINTR);
  if (nResult == 0) return TRUE;
  if (errno == EAGAIN || errno == EACCES) SetLastError(ERROR_LOCK_VIOLATION);
  else mosri_posix::SetLastErrorFromErrno();
  return FALSE;
}

}  // namespace

extern "C" BOOL LockFileEx(HANDLE hFile, DWORD dwFlags, DWORD dwReserved, DWORD nBytesLow, DWORD nBytesHigh,
                           OVERLAPPED* pOverlapped) {
  struct flock lock;
  if (dwReserved != 0 || (dwFlags & ~(DWORD)(LOCKFILE_FAIL_IMMEDIATELY | LOCKFILE_EXCLUSIVE_LOCK)) != 0 ||
      !RangeOf(nBytesLow, nBytesHigh, pOverlapped, &lock)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  lock.l_type = (dwFlags & LOCKFILE_EXCLUSIVE_LOCK) ? F_WRLCK : F_RDLCK;
  return Apply(hFile, (dwFlags & LOCKFILE_FAIL_IMMEDIATELY) ? F_OFD_SETLK : F_OFD_SETLKW, &lock);
}

extern "C" BOOL UnlockFileEx(HANDLE hFile, DWORD dwReserved, DWORD nBytesLow, DWORD nBytesHigh,
                             OVERLAPPED* pOverlapped) {
  struct flock lock;
  if (dwReserved != 0 || !RangeOf(nBytesLow, nBytesHigh, pOverlapped, &lock)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  lock.l_type = F_UNLCK;
  return Apply(hFile, F_OFD_SETLK, &lock);
}
