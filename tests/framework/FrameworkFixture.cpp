/*
 * Loads the framework library once per process and asks its CreateComponent export for the factory
 * on every call to Factory. Pump runs the factory's events under a per-thread flag, so a callback
 * can tell whether it was called from the pump on its own thread.
 */
#include "FrameworkFixture.h"

#include <chrono>

#include "mosri/Exports.h"
#include "support/ExportOf.h"
#include "support/TestPaths.h"

namespace fwtest {
namespace {

thread_local bool t_bInsidePump = false;

}  // namespace

HMODULE FrameworkLibrary() {
  static HMODULE hLibrary = LoadLibraryA((mosri_test::ExeDirectory() + "\\MosFact.dll").c_str());
  return hLibrary;
}

ComponentFactory* Factory() {
  HMODULE hLibrary = FrameworkLibrary();
  if (!hLibrary) return nullptr;
  auto pfnCreate = mosri_test::ExportOf<PFN_CreateComponent>(hLibrary, "CreateComponent");
  return pfnCreate ? static_cast<ComponentFactory*>(pfnCreate(MOSRI_ID_FACTORY, 0)) : nullptr;
}

LogTarget* RegisterLogUnder(const std::string& strRegistry) {
  // The cipher is made only so that the factory takes up the registry, hence its immediate
  // release.
  IComponent* pComponent = Factory()->CreateInstance(MOSRI_ID_REQUEST_CIPHER, strRegistry.c_str());
  if (pComponent) Factory()->ReleaseInstance(pComponent);
  DWORD dwDebug = 0, dwFile = 0;
  LogTarget* pTarget = nullptr;
  Factory()->RegisterLog("", MOSRI_ID_AUTH_ACCOUNT, &dwDebug, &dwFile, &pTarget);
  return pTarget;
}

bool InsidePump() { return t_bInsidePump; }

int Pump(int nTimeoutMs) {
  t_bInsidePump = true;
  int n = Factory()->RunEvents(nTimeoutMs);
  t_bInsidePump = false;
  return n;
}

// done() is tested before the clock, so a condition already met returns true without pumping.
bool PumpUntil(const std::function<bool()>& done, int nLimitMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(nLimitMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Pump(20);
  }
  return true;
}

}  // namespace fwtest
