#include "framework/factory/Framework.h"

#include "framework/factory/Factory.h"
#include "framework/factory/ServiceComponent.h"

namespace mosfact {

DWORD SystemTicks() { return GetTickCount(); }

Framework& TheFramework() {
  // Deliberately never destroyed (see Framework.h); C++ guarantees a thread-safe first fill.
  static Framework* pFramework = [] {
    Framework* p = new Framework();
    p->pFactory = new CFactory();
    return p;
  }();
  return *pFramework;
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
