// TTimerHolder: a periodic tick for the owning component from the framework's timer
// (component 50).
//
// Ownership: the holder owns every timer component it creates, the current one (pTimer) and
// the stopped ones it replaced (lstRetiredTimers); a stopped timer is never started again and
// stays parked until the holder is destroyed, which releases them all. Ticks arrive on the
// pump's thread, like every other call of the component.
#pragma once

#include <vector>

#include "mosri/Timer.h"

// The holder's primary sink. It is never handed to a timer and ignores ticks.
struct TTimerIdleSink : ITimerSink {
  int GetVersion() override { return 1; }
  void OnTimer(DWORD) final {}
};

// The tick sink handed to the timer. The tick is renamed OnTick so that the owner can
// override it without touching the primary sink.
struct TTimerTickSink : ITimerSink {
  int GetVersion() override { return 1; }
  void OnTimer(DWORD dwValue) final { OnTick(dwValue); }
  virtual void OnTick(DWORD dwValue) = 0;
};

// TOwner is the component class deriving from TTimerHolder<TOwner>; it supplies the static
// CreateSubComponent and ReleaseSubComponent of its component base.
template <class TOwner>
class TTimerHolder : public TTimerIdleSink, public TTimerTickSink {
 public:
  // An operation of the owning component, called with the tick's value.
  typedef void (TOwner::*TTimerCallback)(DWORD dwValue);

  TTimerHolder() = default;
  TTimerHolder(const TTimerHolder&) = delete;
  TTimerHolder& operator=(const TTimerHolder&) = delete;
  virtual ~TTimerHolder() { ReleaseTimers(); }

  // 1 when a timer component was started, 0 when none could be created. A running timer is
  // stopped and retired first; the callback is stored in either case.
  int StartTimer(DWORD dwPeriodMs, DWORD dwValue, TTimerCallback pfnCallback) {
    if (pTimer) {
      pTimer->StopTicking();
      lstRetiredTimers.push_back(pTimer);
      pTimer = nullptr;
    }
    pfnTimerCallback = pfnCallback;
    ITimer* pCurrent = GetTimer();
    if (!pCurrent) return 0;
    pCurrent->StartTicking(dwPeriodMs, static_cast<TTimerTickSink*>(this), dwValue, 0, 0);
    return 1;
  }

  // Stops the current timer; it stays current until the next StartTimer retires it.
  void StopTimer() {
    if (pTimer) pTimer->StopTicking();
  }

  // The current timer, created on first use with the module's registry path; null when the
  // factory cannot make one.
  ITimer* GetTimer() {
    if (!pTimer) TOwner::CreateSubComponent(&pTimer, MOSRI_ID_TIMER, nullptr);
    return pTimer;
  }

  // Gives back the current timer, then the retired ones from the oldest. Not stopped first.
  void ReleaseTimers() {
    TOwner::ReleaseSubComponent(&pTimer);
    for (ITimer*& pRetired : lstRetiredTimers) TOwner::ReleaseSubComponent(&pRetired);
    lstRetiredTimers.clear();
  }

  void OnTick(DWORD dwValue) override {
    if (pfnTimerCallback) (static_cast<TOwner*>(this)->*pfnTimerCallback)(dwValue);
  }

 protected:
  ITimer* pTimer = nullptr;
  TTimerCallback pfnTimerCallback = nullptr;
  std::vector<ITimer*> lstRetiredTimers;
};
