// The log file the factory's RegisterLog hands out as the LogTarget. The record and its
// critical section stay at one address for the library's lifetime, so a log binding that
// keeps the pointer never dangles; while no file is set the record holds no handle and
// RegisterLog hands it out to nobody.
#pragma once

#include "mosri/Factory.h"
#include "platform/Win32.h"

namespace testfactory {

class LogFileTarget {
 public:
  LogFileTarget();
  ~LogFileTarget();
  LogFileTarget(const LogFileTarget&) = delete;
  LogFileTarget& operator=(const LogFileTarget&) = delete;

  // Creates (empties) the file; false, and no target, when it cannot be created.
  bool Open(const char* lpszPath, bool bWithLock);
  void Close();
  // The record to hand out, or null while no file is set.
  LogTarget* Target();

 private:
  LogTarget m_target;
  CRITICAL_SECTION m_lock;
};

}  // namespace testfactory
