// Loads bin/MosFact.dll the way a host does and hands out its factory; pumps events with a
// bound. The library stays loaded for the rest of the process (as with a host).
#pragma once

#include <functional>
#include <string>

#include "mosri/Factory.h"
#include "platform/Win32.h"

namespace fwtest {

// The framework's factory, or null (the test then fails) when MosFact.dll cannot be loaded.
ComponentFactory* Factory();
HMODULE FrameworkLibrary();
// Creates a component of that ID through the factory, typed.
template <class T>
T* Create(int nComponentId, const char* lpszRegistry = nullptr) {
  return static_cast<T*>(Factory()->CreateInstance(nComponentId, lpszRegistry));
}

// Makes the registry the one in force (the factory takes it from CreateInstance) and registers
// component 1250 under it: the log target, or null.
LogTarget* RegisterLogUnder(const std::string& strRegistry);

// True while the calling thread is inside RunEvents of Pump/PumpUntil.
bool InsidePump();
// One RunEvents call.
int Pump(int nTimeoutMs);
// Runs the pump until done() holds; false when it still does not after nLimitMs (a loopback
// wait bound, not a time limit under test).
bool PumpUntil(const std::function<bool()>& done, int nLimitMs = 5000);

}  // namespace fwtest
