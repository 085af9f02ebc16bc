// What every fake component shares: its ID, its event subscriptions, its auto-free flag and its
// lifetime. The live-component list holds one reference to a fake; an event round holds another
// (FakeHold) while it calls out, so a sink may release the very fake that is calling it: the
// fake leaves the list at once and is deleted when the round lets go of it.
#pragma once

#include <vector>

#include "mosri/Component.h"

namespace testfactory {

class FakeCore {
 public:
  explicit FakeCore(int nComponentId) : m_nComponentId(nComponentId) {}
  virtual ~FakeCore() = default;
  FakeCore(const FakeCore&) = delete;
  FakeCore& operator=(const FakeCore&) = delete;

  int Id() const { return m_nComponentId; }
  // The component as its makers hand it out.
  virtual IComponent* Self() = 0;

  bool Released() const { return m_bReleased; }
  // Takes the fake out of the live list and gives up the list's reference.
  void ReleaseFake();
  void Hold() { ++m_nHolds; }
  void Drop();

  // Subscriptions in the order they were made; each has a serial of its own, so an event
  // round can tell a subscription that was there when it began from one made since.
  struct Subscription {
    void* pSink;
    DWORD dwUserData;
    unsigned nSerial;
  };
  void Subscribe(void* pSink, DWORD dwUserData);
  DWORD Unsubscribe(void* pSink);
  int SubscriptionCount() const { return static_cast<int>(m_lstSubscriptions.size()); }
  std::vector<unsigned> SubscriptionSerials() const;
  // The sink of a subscription that still exists, else null.
  void* SinkOf(unsigned nSerial) const;

 protected:
  int m_nAutoFree = 0;
  // The factory object is never deleted.
  bool m_bPermanent = false;

 private:
  const int m_nComponentId;
  bool m_bReleased = false;
  int m_nHolds = 1;  // the live list's reference
  std::vector<Subscription> m_lstSubscriptions;
};

// Holds a fake for a scope: it is not deleted before the scope ends, even when released.
class FakeHold {
 public:
  explicit FakeHold(FakeCore* pFake) : m_pFake(pFake) { m_pFake->Hold(); }
  ~FakeHold() { m_pFake->Drop(); }
  FakeHold(const FakeHold&) = delete;
  FakeHold& operator=(const FakeHold&) = delete;

 private:
  FakeCore* m_pFake;
};

}  // namespace testfactory
