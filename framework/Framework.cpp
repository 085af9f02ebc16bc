#include "framework/Framework.h"

#include "framework/Factory.h"
#include "framework/ServiceComponent.h"

namespace mosfact {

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
#ifdef _WIN32
  HMODULE hModule = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     &kAnchor, &hModule);
  return hModule;
#else
  return MosriModuleOfAddress(&kAnchor);
#endif
}

std::shared_ptr<CServiceCore> CServiceCore::Disown(IComponent* pAsComponent) {
  TheFramework().libraries.Untrack(pAsComponent);
  return std::move(m_self);
}

}  // namespace mosfact
