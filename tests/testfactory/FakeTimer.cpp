/*
 * Keeps one sink, its value and an arming serial, so that a round can note the serials first and
 * tick a timer only if its arming is unchanged.
 */
#include "testfactory/FakeTimer.h"

namespace testfactory {

int FakeTimer::StartTicking(DWORD dwPeriodMs, ITimerSink* pSink, DWORD dwValue, int nReserved1,
                            int nReserved2) {
  (void)nReserved1;
  (void)nReserved2;
  static unsigned s_nNextArming = 0;
  Record("StartTicking(%u,%u)", static_cast<unsigned>(dwPeriodMs), static_cast<unsigned>(dwValue));
  if (pSink == nullptr) return 0;
  m_pSink = pSink;
  m_dwValue = dwValue;
  // Restarting gives a new serial, so a tick asked for the earlier arming returns false.
  m_nArming = ++s_nNextArming;
  return 1;
}

void FakeTimer::StopTicking() {
  Record("StopTicking");
  m_pSink = nullptr;
}

bool FakeTimer::TickIfArmed(unsigned nArming) {
  if (Released() || nArming == 0 || Arming() != nArming) return false;
  m_pSink->OnTimer(m_dwValue);
  return true;
}

}  // namespace testfactory
