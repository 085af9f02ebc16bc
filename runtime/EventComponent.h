// TEventComponent: the event subscriptions of a component (IEventSource) and the firing of
// events to the subscribed sinks of interface TSink.
//
// The sink map holds plain pointers: subscribing takes no reference, and a host unsubscribes
// a sink before destroying it. Events fired while no sink is subscribed are lost.
#pragma once

#include <stdint.h>

#include <map>

#include "runtime/ComponentBase.h"

// The arguments of Fire take the event's parameter types as they are (no deduction from
// the caller's values, so a T* converts to the event's const T*).
template <class T>
struct TFireArgumentOf {
  typedef T Type;
};
template <class T>
using TFireArgument = typename TFireArgumentOf<T>::Type;

template <class I, class TSink, int ID>
class TEventComponent : public TComponentBase<I, ID> {
 public:
  // Subscribes pSink (a TSink pointer) with dwUserData; a sink subscribed again keeps one
  // entry with the newer value. A null sink changes nothing.
  void Advise(void* pSink, DWORD dwUserData) override {
    if (!pSink) return;
    static_cast<IEventSource*>(this)->Unadvise(pSink);
    mapSinks.emplace(reinterpret_cast<uintptr_t>(pSink), dwUserData);
  }
  // The number of subscriptions removed, 0 or 1.
  DWORD Unadvise(void* pSink) override {
    return static_cast<DWORD>(mapSinks.erase(reinterpret_cast<uintptr_t>(pSink)));
  }

 protected:
  TEventComponent() = default;
  ~TEventComponent() override = default;  // drops the subscriptions, calls no sink

  // Calls pfnEvent(args...) on every sink, in ascending address order, over a snapshot of the
  // subscriptions: sinks subscribed during the round are not called in it, and a sink
  // unsubscribed before its turn is not called. A sink may release the component: the object
  // stays alive until the round (and any guarded operation around it) has ended.
  template <class R, class... TParams>
  void Fire(R (TSink::*pfnEvent)(TParams...), TFireArgument<TParams>... args) {
    TCallGuard hold(this, false);
    std::map<uintptr_t, DWORD> mapSnapshot(mapSinks);
    while (!mapSnapshot.empty()) {
      const uintptr_t nSink = mapSnapshot.begin()->first;
      mapSnapshot.erase(mapSnapshot.begin());
      if (mapSinks.count(nSink)) (reinterpret_cast<TSink*>(nSink)->*pfnEvent)(args...);
    }
  }

 private:
  std::map<uintptr_t, DWORD> mapSinks;  // sink address -> dwUserData
};
