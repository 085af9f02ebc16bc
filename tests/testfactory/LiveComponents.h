// The fakes made by CreateInstance that are not yet released, in the order they were made. The
// list holds one reference to each (see FakeCore); fakes still listed when the library is
// unloaded are deleted with it.
#pragma once

#include <vector>

#include "testfactory/FakeCore.h"

namespace testfactory {

class LiveComponents {
 public:
  LiveComponents() = default;
  ~LiveComponents();
  LiveComponents(const LiveComponents&) = delete;
  LiveComponents& operator=(const LiveComponents&) = delete;

  void Add(FakeCore* pFake) { m_lstFakes.push_back(pFake); }
  void Remove(FakeCore* pFake);
  // The listed fake behind a component pointer, or null.
  FakeCore* Find(const IComponent* pComponent) const;
  // Listed fakes of an ID (0: every ID).
  int Count(int nComponentId) const;
  std::vector<FakeCore*> OfId(int nComponentId) const;
  // The fake of that ID made last, or null.
  FakeCore* Last(int nComponentId) const;

 private:
  std::vector<FakeCore*> m_lstFakes;
};

}  // namespace testfactory
