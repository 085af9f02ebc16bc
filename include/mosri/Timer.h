// The framework's timer (component 50): periodic ticks delivered from RunEvents.
#pragma once

#include "mosri/Component.h"

struct ITimerSink {
  virtual int GetVersion() = 0;  // 1
  virtual void OnTimer(DWORD dwValue) = 0;

 protected:
  ~ITimerSink() = default;
};

struct ITimer : IComponent, IEventSource {
  // Ticks pSink->OnTimer(dwValue) every dwPeriodMs from the pump until StopTicking.
  virtual int StartTicking(DWORD dwPeriodMs, ITimerSink* pSink, DWORD dwValue, int nReserved1,
                           int nReserved2) = 0;
  virtual void StopTicking() = 0;

 protected:
  ~ITimer() = default;
};
