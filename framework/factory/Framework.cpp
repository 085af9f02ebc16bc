#include "framework/factory/Framework.h"

#include "base/NoDestructor.h"
#include "framework/factory/ServiceComponent.h"

namespace mosfact {

DWORD SystemTicks() { return GetTickCount(); }

Framework& TheFramework() {
  static NoDestructor<Framework> s_framework;  // see Framework.h
  return *s_framework;
}

HMODULE OwnModule() {
  static const char kAnchor = 0;
  return MosriModuleOfAddress(&kAnchor);
}

std::shared_ptr<CServiceCore> CServiceCore::Disown(IComponent* pAsComponent) {
  TheFramework().libraries.Untrack(pAsComponent);
  return std::move(m_self);
}

}  // namespace mosfact
