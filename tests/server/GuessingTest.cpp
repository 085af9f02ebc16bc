// Guessing the answers and flooding one account: the failure budget, the rate limit on
// requests 308, the life of a session, and the bound on sessions that is per account.
#include <gtest/gtest.h>

#include "ExchangeFixture.h"
#include "server/store/Store.h"

using namespace authsrv;
using namespace srvtest;

namespace {

// Refusal codes other than the defaults, so that a test sees the options reach the reply.
RefusalCodes Codes() {
  RefusalCodes c;
  c.ulLocked = 103;
  c.ulThrottled = 104;
  c.ulReplayed = 105;
  return c;
}

class Guessing : public ExchangeFixture {
 protected:
  Guessing() : ExchangeFixture(AccountLimits(), Codes()) {}

  std::vector<Bytes> WrongAnswers() {
    std::vector<Bytes> a = RightAnswers10001();
    a.pop_back();
    return a;
  }
  // A request 308 and a 310 for its session; the reply 311.
  Reply Try(const Login& login, const std::vector<Bytes>& answers) {
    return Answer(login, Ask(login), answers);
  }
};

const uint32_t kRefused = 2;  // refuse_result of the sample accounts

std::vector<Bytes> RightAnswers10002() {
  Buf questions;
  questions.U8(2).U16(7).Short("Rex").U16(9).Short("蓝色");
  return {Item(1, questions.b)};
}

}  // namespace

TEST_F(Guessing, WrongAnswersSpendTheBudgetForTheRestOfThePeriod) {
  const AccountLimits l;
  for (uint32_t i = 0; i < l.nFailureLimit; ++i) {
    EXPECT_EQ(Try(m_l10001, WrongAnswers()).ulResult, kRefused) << i;
    m_clock.AdvanceSeconds(60);  // within the verify limit
  }
  EXPECT_NE(m_strLog.find("(5 wrong answers in the failure period)"), std::string::npos) << m_strLog;
  const Reply locked = Try(m_l10001, RightAnswers10001());
  EXPECT_EQ(locked.ulResult, Codes().ulLocked) << "right answers too, once the budget is spent";
  EXPECT_EQ(locked.strMessage, "密保验证失败次数过多，请稍后再试");
  EXPECT_TRUE(locked.SppKey.empty());
  EXPECT_EQ(Try(SampleLogin10002(), RightAnswers10002()).ulResult, 0u) << "another account is not affected";

  // The period runs from the first wrong answer, which was 5 minutes and a little ago.
  m_clock.AdvanceSeconds(l.nFailurePeriodS - 5 * 60 - 1);
  EXPECT_EQ(Try(m_l10001, RightAnswers10001()).ulResult, Codes().ulLocked);
  m_clock.AdvanceSeconds(1);
  EXPECT_EQ(Try(m_l10001, RightAnswers10001()).ulResult, 0u);
}

TEST_F(Guessing, ASuccessClearsTheBudget) {
  for (int round = 0; round < 3; ++round) {
    for (uint32_t i = 0; i + 1 < AccountLimits().nFailureLimit; ++i)
      EXPECT_EQ(Try(m_l10001, WrongAnswers()).ulResult, kRefused);
    EXPECT_EQ(Try(m_l10001, RightAnswers10001()).ulResult, 0u) << round;
    m_clock.AdvanceSeconds(AccountLimits().nVerifyPeriodS);
  }
}

TEST_F(Guessing, Requests308PastTheLimitAreRefusedForThePeriod) {
  const AccountLimits l;
  for (uint32_t i = 0; i < l.nVerifyLimit; ++i) ASSERT_EQ(Ask(m_l10001).ulResult, 1u) << i;
  const Reply throttled = Ask(m_l10001);
  EXPECT_EQ(throttled.ulResult, Codes().ulThrottled);
  EXPECT_EQ(throttled.strMessage, "验证请求过于频繁，请稍后再试");
  EXPECT_EQ(throttled.ushSourceId, 0xFFFF);
  EXPECT_EQ(Ask(SampleLogin10002()).ulResult, 1u) << "per UIN";
  m_clock.AdvanceSeconds(l.nVerifyPeriodS - 1);
  EXPECT_EQ(Ask(m_l10001).ulResult, Codes().ulThrottled);
  m_clock.AdvanceSeconds(1);
  EXPECT_EQ(Ask(m_l10001).ulResult, 1u);
}

TEST_F(Guessing, ASessionLivesItsLifeAndIsUsedUpRightOrWrong) {
  const AccountLimits l;
  const Reply first = Ask(m_l10001);
  m_clock.AdvanceSeconds(1);
  const Reply second = Ask(m_l10001);
  m_clock.AdvanceSeconds(l.nSessionLifeS - 1);
  EXPECT_EQ(Answer(m_l10001, second, RightAnswers10001()).ulResult, 0u) << "just within its life";
  EXPECT_EQ(Answer(m_l10001, first, RightAnswers10001()).ulResult, kRefused) << "its life is over";

  const Reply third = Ask(m_l10001);
  EXPECT_EQ(Answer(m_l10001, third, WrongAnswers()).ulResult, kRefused);
  EXPECT_EQ(Answer(m_l10001, third, RightAnswers10001()).ulResult, kRefused) << "a wrong answer used it up";
}

// The attack on the old table of 4096 sessions for everyone: another account's requests, fresh
// or replayed, pushed out a player's session.
TEST_F(Guessing, NoOtherAccountCanPushOutAPlayersSession) {
  const Reply info = Ask(m_l10001);
  const Login other = SampleLogin10002();
  const Bytes captured = Packet(other, Body308(other.dwUin));
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(Handle(captured).bClose, i >= kMaxAnswers) << i;
  for (uint32_t i = 1; i < AccountLimits().nVerifyLimit; ++i) Ask(other);
  EXPECT_EQ(Answer(m_l10001, info, RightAnswers10001()).ulResult, 0u);
}

// A player's own sessions give way oldest first, so a player is never locked out by them.
TEST_F(Guessing, APlayersOwnOldestSessionGivesWay) {
  const Reply oldest = Ask(m_l10001);
  std::vector<Reply> later;
  for (uint32_t i = 0; i < AccountLimits().nSessionsPerAccount; ++i) later.push_back(Ask(m_l10001));
  EXPECT_EQ(Answer(m_l10001, oldest, RightAnswers10001()).ulResult, kRefused);
  EXPECT_EQ(Answer(m_l10001, later.front(), RightAnswers10001()).ulResult, 0u);
  EXPECT_EQ(Answer(m_l10001, later.back(), RightAnswers10001()).ulResult, 0u);
}
