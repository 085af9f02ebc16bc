/*
 * Holds the owned fakes in a vector in the order they were made, so Last searches from the back
 * and OfId lists its matches oldest first.
 */
#include "testfactory/LiveComponents.h"

#include <algorithm>

namespace testfactory {

LiveComponents::~LiveComponents() {
  for (FakeCore* pFake : m_lstFakes) delete pFake;
}

// Takes the fake off the list without deleting it; a pointer that is not listed changes nothing.
void LiveComponents::Remove(FakeCore* pFake) {
  m_lstFakes.erase(std::remove(m_lstFakes.begin(), m_lstFakes.end(), pFake), m_lstFakes.end());
}

FakeCore* LiveComponents::Find(const IComponent* pComponent) const {
  for (FakeCore* pFake : m_lstFakes) {
    // Compares addresses and never calls through pComponent, so a foreign or stale pointer simply
    // finds nothing.
    if (pFake->Self() == pComponent) return pFake;
  }
  return nullptr;
}

int LiveComponents::Count(int nComponentId) const { return static_cast<int>(OfId(nComponentId).size()); }

std::vector<FakeCore*> LiveComponents::OfId(int nComponentId) const {
  std::vector<FakeCore*> lstFound;
  for (FakeCore* pFake : m_lstFakes) {
    if (nComponentId == 0 || pFake->Id() == nComponentId) lstFound.push_back(pFake);
  }
  return lstFound;
}

FakeCore* LiveComponents::Last(int nComponentId) const {
  for (auto it = m_lstFakes.rbegin(); it != m_lstFakes.rend(); ++it) {
    if ((*it)->Id() == nComponentId) return *it;
  }
  return nullptr;
}

}  // namespace testfactory
