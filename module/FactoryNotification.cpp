// Tells the framework's factory that the module has no live component left, so that it may
// unload the library later (never at once: the caller runs inside the library, under its lock).
#include "module/ModuleHost.h"
#include "runtime/MosriPtr.h"

void NotifyFactoryModuleCanUnload() {
  // The instance is left with its auto-free flag set for the factory library's own free-all
  // step; the pointer releases nothing.
  TFactoryNotifyPtr factory;
  if (factory.pComponent) factory.pComponent->NotifyModuleCanUnload(GetModuleHandleOfModule());
}
