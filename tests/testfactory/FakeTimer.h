// Component 50: a timer that ticks only when the control's Tick asks. StartTicking arms it with
// a sink and a value, StopTicking disarms it; each arming has a serial, so a round of ticks can
// leave out a timer armed during the round.
#pragma once

#include "mosri/Timer.h"
#include "testfactory/TFake.h"

namespace testfactory {

class FakeTimer : public TFake<ITimer> {
 public:
  FakeTimer() : TFake<ITimer>(MOSRI_ID_TIMER) {}

  int StartTicking(DWORD dwPeriodMs, ITimerSink* pSink, DWORD dwValue, int nReserved1,
                   int nReserved2) override;
  void StopTicking() override;

  // The serial of the current arming, 0 while stopped.
  unsigned Arming() const { return m_pSink ? m_nArming : 0; }
  // Ticks the sink once if the arming is still nArming; true when it ticked.
  bool TickIfArmed(unsigned nArming);

 private:
  ITimerSink* m_pSink = nullptr;
  DWORD m_dwValue = 0;
  unsigned m_nArming = 0;
};

}  // namespace testfactory
