// ModuleProbe.dll: the module host's exports and entry routine around a test component.
#include "Probe.h"
#include "module/ModuleHost.h"
#include "runtime/EventComponent.h"

namespace moduletest {
namespace {

// bFirst makes two distinct classes from one body, so FromFirstCreator can tell which registration
// built the object.
template <int bFirst>
class CProbe : public TEventComponent<IProbe, IProbeEvents, kProbeId> {
 public:
  static IComponent* Create() { return new CProbe; }
  DWORD Poke(DWORD dwValue) override {
    TCallGuard guard(this);
    Fire(&IProbeEvents::OnPoke, dwValue);
    // Poke(7) fires OnPoke(7) and then returns 8, with the guard open until the return.
    return dwValue + 1;
  }
  int FromFirstCreator() override { return bFirst; }
  void Registry(const char* lpszPath, char* lpszOut, int nOutSize) override {
    GetDLLRegistry(lpszPath, lpszOut, nOutSize);
  }
  void Uninitialize() override { Fire(&IProbeEvents::OnShutdown, DWORD(kProbeId)); }
};

IComponent* CreateNothing() { return nullptr; }

// Objects at namespace scope in one source file are initialized in the order of their definitions,
// so swapping these two lines would change which creator of 4001 comes first.
TCreatorRegistration g_First(kProbeId, &CProbe<1>::Create);
TCreatorRegistration g_Second(kProbeId, &CProbe<0>::Create);
TCreatorRegistration g_IdZero(0, &CProbe<0>::Create);
TCreatorRegistration g_NoCreator(4002, nullptr);
TCreatorRegistration g_Null(kProbeNullId, &CreateNothing);

}  // namespace
}  // namespace moduletest
