// Opening the log file: made (with the folders on the way) when missing, and first moved to
// "<path>.1", replacing an older one, when it has reached the size limit.
//
// Several processes may share the file. Each holds a shared lock on one byte far beyond any data
// for as long as it has the file open, and moves the file only while it holds that byte alone
// (taken without waiting, released after the move): so no process is left writing into a file
// that is moved, or later replaced, under it. One that finds the file in use appends to it and
// is told so; one whose file was moved while it was opening it opens the new one.
#pragma once

#include <string>

#include "platform/Win32.h"

namespace mosfact {

struct LogFileOpening {
  enum ERotation {
    ROTATION_NOT_DUE,  // below the limit (or no limit)
    ROTATION_DONE,     // the full file is now "<path>.1"
    ROTATION_IN_USE,   // another process has the full file open: appended to
    ROTATION_FAILED,   // the move failed (dwError): appended to
  };
  HANDLE hFile = INVALID_HANDLE_VALUE;  // open for appending, the caller's to keep; or the open failed
  DWORD dwError = 0;                    // why the open or the move failed
  ERotation eRotation = ROTATION_NOT_DUE;
  unsigned long long nFullSize = 0;  // the size of the file that reached the limit
};

// nLimit: the size in bytes at which the file is moved; 0 never moves it.
LogFileOpening OpenLogFile(const std::string& strPath, unsigned long long nLimit);

}  // namespace mosfact
