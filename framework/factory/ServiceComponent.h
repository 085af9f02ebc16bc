// TServiceComponent<I>: the IComponent and IEventSource side of a built-in component.
//
// Lifetime: the factory creates each built-in component as a shared object that owns itself
// (m_self). Release shuts it down, tells the factory and drops that reference; asio handlers
// and event firing hold their own reference (Keep), so a component released from inside one of
// its own events or with an operation still pending is deleted only when they are done.
#pragma once

#include <memory>

#include "framework/factory/SinkList.h"
#include "mosri/Component.h"

namespace mosfact {

// Non-template part: the self reference and the factory's bookkeeping.
class CServiceCore : public std::enable_shared_from_this<CServiceCore> {
 public:
  virtual ~CServiceCore() = default;
  // Makes the object own itself; the factory calls it right after construction.
  void Adopt(std::shared_ptr<CServiceCore> self) { m_self = std::move(self); }

 protected:
  std::shared_ptr<CServiceCore> Keep() { return m_self; }
  bool Released() const { return !m_self; }
  // Drops the self reference; returns it so that the caller decides when the object may go.
  std::shared_ptr<CServiceCore> Disown(IComponent* pAsComponent);

 private:
  std::shared_ptr<CServiceCore> m_self;
};

template <class I>
class TServiceComponent : public I, public CServiceCore {
 public:
  explicit TServiceComponent(int nComponentId) : m_nComponentId(nComponentId) {}

  int GetComponentID() override { return m_nComponentId; }
  int GetVersion() override { return 1; }
  void Release(int) override {
    if (Released()) return;
    Shutdown();
    m_sinks.Clear();
    std::shared_ptr<CServiceCore> last = Disown(this);
    // `last` may delete this object on return: nothing below touches it.
  }
  int GetAutoFree() override { return m_nAutoFree; }
  void SetAutoFree(int nValue) override { m_nAutoFree = nValue; }
  void Reserved1() override {}
  void Reserved2() override {}
  void Reserved3() override {}

  void Advise(void* pSink, DWORD dwUserData) override { m_sinks.Add(pSink, dwUserData); }
  DWORD Unadvise(void* pSink) override { return m_sinks.Remove(pSink); }

 protected:
  // Ends whatever the component has running; called once, by Release.
  virtual void Shutdown() {}

  SinkList m_sinks;

 private:
  int m_nComponentId;
  int m_nAutoFree = 0;
};

// Creates a built-in component that owns itself; the raw pointer is what the factory hands out.
template <class T, class... Args>
T* MakeServiceComponent(Args&&... args) {
  auto p = std::make_shared<T>(std::forward<Args>(args)...);
  p->Adopt(p);
  return p.get();
}

}  // namespace mosfact
