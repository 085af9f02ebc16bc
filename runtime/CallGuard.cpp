/*
 * Counts nested guards in the component's own field; the count drops before Release, which deletes
 * only at 0.
 */
#include "runtime/CallGuard.h"

#include "platform/Win32.h"

TCallGuard::TCallGuard(int& rAlive, int& rCallDepth, IComponent& rComponent, bool bCheckAlive)
    : bAlive(rAlive), nCallDepth(rCallDepth), Component(rComponent) {
  if (bCheckAlive && !bAlive) DebugBreak();
  ++nCallDepth;
}

TCallGuard::~TCallGuard() {
  if (--nCallDepth == 0 && !bAlive) Component.Release(0);
}
