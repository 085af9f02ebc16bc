// The IComponent and IEventSource operations of a fake, journaled, over its FakeCore. TInterface
// is the component interface (it derives from IComponent, then IEventSource), so the fake's
// vtable is the interface's, slot for slot.
#pragma once

#include "testfactory/FactoryState.h"
#include "testfactory/FakeCore.h"

namespace testfactory {

template <class TInterface>
class TFake : public TInterface, public FakeCore {
 public:
  explicit TFake(int nComponentId) : FakeCore(nComponentId) {}

  IComponent* Self() override { return this; }

  int GetComponentID() override {
    Record("GetComponentID(%d)", Id());
    return Id();
  }
  int GetVersion() override {
    Record("GetVersion(%d)", Id());
    return 1;
  }
  void Release(int nForce) override {
    Record("Release(%d,%d)", Id(), nForce);
    ReleaseFake();
  }
  int GetAutoFree() override {
    Record("GetAutoFree(%d)", Id());
    return m_nAutoFree;
  }
  void SetAutoFree(int nValue) override {
    Record("SetAutoFree(%d,%d)", Id(), nValue);
    m_nAutoFree = nValue;
  }
  void Reserved1() override { Record("Reserved1(%d)", Id()); }
  void Reserved2() override { Record("Reserved2(%d)", Id()); }
  void Reserved3() override { Record("Reserved3(%d)", Id()); }

  void Advise(void* pSink, DWORD dwUserData) override {
    Record("Advise(%d,%u)", Id(), static_cast<unsigned>(dwUserData));
    Subscribe(pSink, dwUserData);
  }
  DWORD Unadvise(void* pSink) override {
    Record("Unadvise(%d)", Id());
    return Unsubscribe(pSink);
  }
};

}  // namespace testfactory
