// A component of the tests, built on the real base levels: it counts its shutdowns and
// deletions, runs any code inside a guarded operation, and fires two events.
#pragma once

#include <functional>

#include "module/ModuleHost.h"
#include "runtime/EventComponent.h"

namespace moduletest {

// Released components of this ID send no unload notification (the factory's own ID).
constexpr int kQuietId = MOSRI_ID_FACTORY;

struct ITestEvents {
  virtual int GetVersion() = 0;
  virtual void OnOne(DWORD dwValue) = 0;
  virtual void OnTwo(const char* lpszText, DWORD dwValue) = 0;
};

struct ITestComponent : IComponent, IEventSource {
  // A guarded operation: opens the call guard and runs fnBody inside it.
  virtual void Guarded(const std::function<void()>& fnBody) = 0;
};

// What happened to the test components since Reset.
struct Lifecycle {
  int nShutdowns = 0;
  int nDeletions = 0;
  // Run inside the shutdown operation and inside the destructor.
  std::function<void()> fnOnShutdown;
  std::function<void()> fnOnDelete;
};
extern Lifecycle g_Lifecycle;

template <int ID>
class CTestComponent : public TEventComponent<ITestComponent, ITestEvents, ID> {
 public:
  static IComponent* Create() { return new CTestComponent; }

  void Guarded(const std::function<void()>& fnBody) override {
    TCallGuard guard(this);
    fnBody();
  }
  void Uninitialize() override {
    ++g_Lifecycle.nShutdowns;
    if (g_Lifecycle.fnOnShutdown) g_Lifecycle.fnOnShutdown();
  }

  void FireOne(DWORD dwValue) { this->Fire(&ITestEvents::OnOne, dwValue); }
  void FireTwo(const char* lpszText, DWORD dwValue) { this->Fire(&ITestEvents::OnTwo, lpszText, dwValue); }
  int Alive() const { return this->bAlive; }
  int CallDepth() const { return this->nCallDepth; }

  using TComponentBase<ITestComponent, ID>::ReleaseSubComponent;

 protected:
  ~CTestComponent() override {
    ++g_Lifecycle.nDeletions;
    if (g_Lifecycle.fnOnDelete) g_Lifecycle.fnOnDelete();
  }
};

// Creates a component of ID through the module's own path (creator table, ComponentMap).
template <int ID>
CTestComponent<ID>* MakeListed(unsigned int nCreatorId = 0) {
  IComponent* pComponent = CTestComponent<ID>::Create();
  SetLiveComponent(pComponent, ID, nCreatorId);
  return static_cast<CTestComponent<ID>*>(pComponent);
}

}  // namespace moduletest
