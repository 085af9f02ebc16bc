/*
 * Counts traps as a difference: the process-wide total now minus the total noted at construction.
 */
#include "support/TrapCatcher.h"

#include "support/TrapHandler.h"

namespace mosri_test {

TrapCatcher::TrapCatcher() {
  TrapHandlerInstall();
  m_nStart = TrapHandlerCount();
}

TrapCatcher::~TrapCatcher() { TrapHandlerRemove(); }

int TrapCatcher::Count() const { return TrapHandlerCount() - m_nStart; }

}  // namespace mosri_test
