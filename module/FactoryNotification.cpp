// Tells the framework's factory that the module has no live component left, so that it may
// unload the library later (never at once: the caller runs inside the library, under its lock).
#include "module/ModuleHost.h"

namespace {

// Plain zero-initialised storage: set by a static initialiser of another file.
FactoryNotifier g_pfnNotifier;

}  // namespace

void SetFactoryNotifier(FactoryNotifier pfnNotifier) { g_pfnNotifier = pfnNotifier; }

void NotifyFactoryModuleCanUnload() {
  if (g_pfnNotifier) g_pfnNotifier(GetModuleHandleOfModule());
}
