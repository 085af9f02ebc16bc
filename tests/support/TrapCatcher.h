// Counts debug traps (DebugBreak) while alive instead of letting them end the process; the
// trapping code goes on after the trap. Catchers may nest; each counts the traps since it
// began.
//
// Windows: a vectored handler for EXCEPTION_BREAKPOINT steps over the int3 byte. Linux: a
// SIGTRAP handler (the earlier disposition comes back afterwards).
#pragma once

namespace mosri_test {

class TrapCatcher {
 public:
  TrapCatcher();
  ~TrapCatcher();
  TrapCatcher(const TrapCatcher&) = delete;
  TrapCatcher& operator=(const TrapCatcher&) = delete;

  int Count() const;

 private:
  int m_nStart;
};

}  // namespace mosri_test
