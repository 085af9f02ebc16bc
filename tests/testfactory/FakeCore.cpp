/*
 * Counts the references to a fake and keeps its subscriptions, which an event round can list by
 * serial and look up again one by one.
 */
#include "testfactory/FakeCore.h"

#include "testfactory/FactoryState.h"

namespace testfactory {

void FakeCore::ReleaseFake() {
  // A second release stops here, so the live list's reference is given up only once.
  if (m_bPermanent || m_bReleased) return;
  m_bReleased = true;
  m_lstSubscriptions.clear();
  State().Live.Remove(this);
  // Must stay last: it may delete this object.
  Drop();
}

void FakeCore::Drop() {
  if (--m_nHolds == 0) delete this;
}

void FakeCore::Subscribe(void* pSink, DWORD dwUserData) {
  // Shared by all fakes and never reset, so a new subscription is not mistaken for an erased one.
  static unsigned s_nNextSerial = 0;
  if (pSink == nullptr || m_bReleased) return;
  m_lstSubscriptions.push_back(Subscription{pSink, dwUserData, ++s_nNextSerial});
}

DWORD FakeCore::Unsubscribe(void* pSink) {
  for (auto it = m_lstSubscriptions.begin(); it != m_lstSubscriptions.end(); ++it) {
    // Removes the oldest match only; a sink subscribed twice stays subscribed once.
    if (it->pSink == pSink) {
      m_lstSubscriptions.erase(it);
      return 1;
    }
  }
  return 0;
}

std::vector<unsigned> FakeCore::SubscriptionSerials() const {
  std::vector<unsigned> lstSerials;
  for (const Subscription& subscription : m_lstSubscriptions) lstSerials.push_back(subscription.nSerial);
  return lstSerials;
}

void* FakeCore::SinkOf(unsigned nSerial) const {
  for (const Subscription& subscription : m_lstSubscriptions) {
    if (subscription.nSerial == nSerial) return subscription.pSink;
  }
  return nullptr;
}

}  // namespace testfactory
