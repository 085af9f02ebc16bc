// The thread's last-error code, shared by the files of the POSIX layer.
#pragma once

#include "platform/Win32.h"

namespace mosri_posix {

// The Win32 code that stands for errno value nErrno.
DWORD Win32ErrorOfErrno(int nErrno);
// Sets the last error from the current errno.
void SetLastErrorFromErrno();

}  // namespace mosri_posix
