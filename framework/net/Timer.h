// The timer (component 50): ticks ITimerSink::OnTimer(value) every period from the event pump.
// Ticks that the pump could not deliver in time are not made up: after a late tick the next
// one is a full period later.
#pragma once

#include <asio/basic_waitable_timer.hpp>

#include "framework/factory/ServiceComponent.h"
#include "framework/net/PumpClock.h"
#include "mosri/Timer.h"

namespace mosfact {

class CTimer : public TServiceComponent<ITimer> {
 public:
  CTimer();

  int StartTicking(DWORD dwPeriodMs, ITimerSink* pSink, DWORD dwValue, int nReserved1,
                   int nReserved2) override;
  void StopTicking() override;

 private:
  void Shutdown() override { StopTicking(); }
  void Arm();
  void OnExpired(unsigned long long nRun);

  asio::basic_waitable_timer<PumpClock> m_timer;
  ITimerSink* m_pSink = nullptr;
  DWORD m_dwValue = 0;
  std::chrono::milliseconds m_period{0};
  unsigned long long m_nRun = 0;  // changes at every start and stop: older expiries are void
};

}  // namespace mosfact
