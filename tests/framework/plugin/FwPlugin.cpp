// A component library for the factory tests: component 7001 (7002 is listed but never made).
// It finds the factory through the handle SetFactoryHandle gives it and, when its last
// component is released, tells the factory it can be unloaded.
#include <string.h>

#include "mosri/Factory.h"
#include "mosri/LibraryExports.h"
#include "platform/Win32.h"

namespace {

int g_nLive = 0;
HMODULE g_hFactory = nullptr;
char g_szRegistry[260] = "(never set)";

HMODULE OwnModule() {
  static const char kAnchor = 0;
  return MosriModuleOfAddress(&kAnchor);
}

class CPluginComponent final : public IComponent {
 public:
  CPluginComponent() { ++g_nLive; }
  int GetComponentID() override { return 7001; }
  int GetVersion() override { return 1; }
  void Release(int) override {
    delete this;
    if (--g_nLive == 0 && g_hFactory) {
      auto pfnCreate = reinterpret_cast<PFN_CreateComponent>(
          reinterpret_cast<void*>(GetProcAddress(g_hFactory, "CreateComponent")));
      auto* pFactory = pfnCreate ? static_cast<ComponentFactory*>(pfnCreate(361, 0)) : nullptr;
      if (pFactory) pFactory->NotifyModuleCanUnload(OwnModule());
    }
  }
  int GetAutoFree() override { return 0; }
  void SetAutoFree(int) override {}
  void Reserved1() override {}
  void Reserved2() override {}
  void Reserved3() override {}

 private:
  ~CPluginComponent() = default;
};

}  // namespace

MOSRI_EXPORT IComponent* CreateComponent(int nComponentId, unsigned int) {
  return nComponentId == 7001 ? new CPluginComponent() : nullptr;
}
MOSRI_EXPORT int SetDLLRegistry(const char* lpszPath) {
  strncpy(g_szRegistry, lpszPath ? lpszPath : "(null)", sizeof g_szRegistry - 1);
  return 0;
}
MOSRI_EXPORT HMODULE SetFactoryHandle(HMODULE hFactory) { return g_hFactory = hFactory; }
MOSRI_EXPORT int MosriDllCanUnloadNow(void) { return g_nLive == 0 ? 1 : 0; }
// What SetDLLRegistry was given last (for the tests).
MOSRI_EXPORT const char* FwPluginLastRegistry(void) { return g_szRegistry; }
