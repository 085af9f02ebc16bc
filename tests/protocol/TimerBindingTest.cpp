// TTimerHolder inside the auth account component: one 1000 ms timer per Initialize after an
// Uninitialize, stopped timers parked until the component goes, every tick one time-limit
// check.
#include "AccountFixture.h"
#include "authaccount/AuthAccount.h"

namespace authtest {
namespace {

std::vector<std::string> TimerCalls() {
  return TestFactoryJournal(AuthAccountTest::Factory(),
                            {"CreateInstance(50,", "StartTicking", "StopTicking", "Release(50,"});
}

TEST_F(AuthAccountTest, StoppedTimersAreRetiredAndReleasedWithTheComponent) {
  CAuthAccount* pAccount = static_cast<CAuthAccount*>(m_pAccount);
  ASSERT_EQ(1u, m_pAccount->Initialize(nullptr));
  ASSERT_EQ(1u, m_pAccount->Initialize(nullptr));  // the timer is started once
  pAccount->Uninitialize();
  pAccount->Uninitialize();                        // and stopped once
  ASSERT_EQ(1u, m_pAccount->Initialize(nullptr));  // a stopped timer is never started again
  EXPECT_EQ(2, Factory()->LiveComponentCount(MOSRI_ID_TIMER));
  EXPECT_EQ(1, Factory()->Tick());  // only the new one ticks

  ReleaseAccount();
  // The stopped timer receives StopTicking once more when it is retired; Release stops the
  // current one (Uninitialize) and gives back both.
  const std::vector<std::string> expected = {
      "CreateInstance(50,",   "StartTicking(1000,0)", "StopTicking",   "StopTicking",  "CreateInstance(50,",
      "StartTicking(1000,0)", "StopTicking",          "Release(50,0)", "Release(50,0)"};
  std::vector<std::string> calls = TimerCalls();
  for (std::string& strLine : calls)
    if (strLine.rfind("CreateInstance(50,", 0) == 0) strLine = "CreateInstance(50,";
  EXPECT_EQ(expected, calls);
  EXPECT_EQ(0, Factory()->LiveComponentCount(MOSRI_ID_TIMER));
}

// Each tick runs the time-limit check once: a limit exceeded by one tick is reported once.
TEST_F(AuthAccountTest, EveryTickChecksTheTimeLimitsOnce) {
  MakeReady();
  VerifyAndConnect();
  s_dwNow += 60001;
  EXPECT_EQ(1, Factory()->Tick());
  EXPECT_EQ(1u, m_sink.Events.size());
  EXPECT_EQ(1, Factory()->Tick());
  EXPECT_EQ(1u, m_sink.Events.size());
}

TEST_F(AuthAccountTest, NoTimerBeforeInitialize) {
  EXPECT_EQ(0, Factory()->Tick());
  ReleaseAccount();
  EXPECT_TRUE(TimerCalls().empty());
}

}  // namespace
}  // namespace authtest
