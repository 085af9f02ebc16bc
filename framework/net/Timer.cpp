#include "framework/net/Timer.h"

#include "framework/factory/Framework.h"

namespace mosfact {

CTimer::CTimer() : TServiceComponent<ITimer>(MOSRI_ID_TIMER), m_timer(TheFramework().pump.Context()) {}

int CTimer::StartTicking(DWORD dwPeriodMs, ITimerSink* pSink, DWORD dwValue, int, int) {
  if (dwPeriodMs == 0 || !pSink) {
    TheFramework().log.Error(MOSRI_ID_TIMER, "StartTicking: period %u or sink missing.",
                             static_cast<unsigned>(dwPeriodMs));
    return 0;
  }
  ++m_nRun;
  m_pSink = pSink;
  m_dwValue = dwValue;
  m_period = std::chrono::milliseconds(dwPeriodMs);
  m_timer.expires_after(m_period);
  Arm();
  return 1;
}

void CTimer::StopTicking() {
  ++m_nRun;
  m_pSink = nullptr;
  m_timer.cancel();
}

void CTimer::Arm() {
  auto self = Keep();
  const unsigned long long nRun = m_nRun;
  m_timer.async_wait([this, self, nRun](const asio::error_code& ec) {
    if (!ec) OnExpired(nRun);
  });
}

void CTimer::OnExpired(unsigned long long nRun) {
  if (nRun != m_nRun || Released() || !m_pSink) return;
  const auto now = PumpClock::now();
  auto next = m_timer.expiry() + m_period;
  if (next <= now) next = now + m_period;
  m_timer.expires_at(next);
  Arm();
  auto keep = Keep();  // the sink may release the timer
  TheFramework().pump.CountEvent();
  m_pSink->OnTimer(m_dwValue);
}

}  // namespace mosfact
