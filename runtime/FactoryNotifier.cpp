// The sender of the module host's unload notification: the factory's component 361 through a
// component pointer.
#include "module/ModuleHost.h"
#include "runtime/MosriPtr.h"

namespace {

void NotifyFactory(HMODULE hModule) {
  // The instance is left with its auto-free flag set for the factory library's own free-all
  // step; the pointer releases nothing.
  TFactoryNotifyPtr factory;
  if (factory.pComponent) factory.pComponent->NotifyModuleCanUnload(hModule);
}

const TFactoryNotifierRegistration g_registration(&NotifyFactory);

}  // namespace
