// GetLastError/SetLastError: a thread-local code, filled from errno by the failing calls.
#include "platform/posix/LastError.h"

#include <errno.h>

namespace {
thread_local DWORD t_dwLastError = ERROR_SUCCESS;
}

namespace mosri_posix {

DWORD Win32ErrorOfErrno(int nErrno) {
  switch (nErrno) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    default:
      return ERROR_GEN_FAILURE;
  }
}

// Call it straight after the failing call: a clean-up call in between, such as close, may
// overwrite errno.
void SetLastErrorFromErrno() { SetLastError(Win32ErrorOfErrno(errno)); }

}  // namespace mosri_posix

extern "C" DWORD GetLastError(void) { return t_dwLastError; }

extern "C" void SetLastError(DWORD dwError) { t_dwLastError = dwError; }
