// TCallGuard: the scope every guarded operation of a component opens as its first step.
//
// While any guard of a component is open, Release only shuts the component down; the
// deletion waits until the outermost guard closes. So a host may release a component from
// inside an event the component fires. Nothing may touch the component after its guard
// closes: the close may have deleted it.
#pragma once

#include "mosri/Component.h"

template <class I, int ID>
class TComponentBase;

class TCallGuard {
 public:
  // Opening a guard on a released component is misuse and raises a debug trap (the
  // operation still runs). bCheckAlive false only keeps the object alive for the scope, for
  // the component's own callouts that may run after a release is pending.
  template <class I, int ID>
  explicit TCallGuard(TComponentBase<I, ID>* pComponent, bool bCheckAlive = true)
      : TCallGuard(pComponent->bAlive, pComponent->nCallDepth, *static_cast<IComponent*>(pComponent),
                   bCheckAlive) {}
  // Closing the outermost guard of a released component deletes it.
  ~TCallGuard();

  TCallGuard(const TCallGuard&) = delete;
  TCallGuard& operator=(const TCallGuard&) = delete;

 private:
  TCallGuard(int& rAlive, int& rCallDepth, IComponent& rComponent, bool bCheckAlive);

  int& bAlive;
  int& nCallDepth;
  IComponent& Component;
};
