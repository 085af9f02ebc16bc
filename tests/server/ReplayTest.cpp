// Requests sent again: the very same packet gets the reply it got the first time, sealed again
// and with no second effect; a request older than the replay window allows is refused; a
// captured request replayed later finds nothing to act on.
#include <gtest/gtest.h>

#include <algorithm>

#include "ExchangeFixture.h"
#include "server/store/Store.h"

using namespace authsrv;
using namespace srvtest;

namespace {

class Replay : public ExchangeFixture {
 protected:
  // The reply to the packet, which must come as the same clear body as first, sealed anew.
  Reply ResendAndCompare(const Bytes& packet, const authsrv::Outcome& first, const Login& login) {
    const authsrv::Outcome again = Handle(packet);
    const Reply r1 = Expect(first, login);
    Reply r2 = Expect(again, login);
    EXPECT_EQ(r2.Plain, r1.Plain) << "the same reply, its timestamp too";
    EXPECT_NE(again.Reply, first.Reply) << "sealed again";
    return r2;
  }
};

// A session-ID source that always draws the same number, so that only the ID memory keeps a
// captured request 310 from meeting a new session of the same number.
class ReplayOneId : public ExchangeFixture {
 protected:
  ReplayOneId()
      : ExchangeFixture(AccountLimits(), RefusalCodes(),
                        [](uint16_t* pIds, size_t nCount) { std::fill(pIds, pIds + nCount, uint16_t(7)); }) {}
};

}  // namespace

TEST_F(Replay, AResent308GetsItsSessionAgainAndOpensNoOther) {
  const Bytes ask = Packet(m_l10001, Body308(10001));
  const authsrv::Outcome first = Handle(ask);
  const Reply info = Expect(first, m_l10001);
  m_clock.AdvanceSeconds(100);
  for (uint32_t n = 1; n < kMaxAnswers; ++n)
    EXPECT_EQ(ResendAndCompare(ask, first, m_l10001).ushSourceId, info.ushSourceId);
  EXPECT_NE(m_strLog.find("reply 309 UIN 10001 again for a resent request"), std::string::npos) << m_strLog;
  // A copy more is not answered: whoever sends it holds no key and gets nothing more from it.
  EXPECT_TRUE(Handle(ask).bClose);
  EXPECT_NE(m_strLog.find("request of UIN 10001 answered 3 times already, closing"), std::string::npos)
      << m_strLog;
  EXPECT_EQ(Answer(m_l10001, info, RightAnswers10001()).ulResult, 0u);
  EXPECT_EQ(Ask(m_l10001).ulResult, 1u) << "a new request 308 still opens a session";
}

TEST_F(Replay, AResent310GetsTheSameVerdictAndCountsOnce) {
  struct Case {
    const char* pszName;
    bool bRight;
    uint32_t ulResult;
  };
  const Case cases[] = {{"right answers", true, 0}, {"wrong answers", false, 2}};
  for (const Case& c : cases) {
    std::vector<Bytes> answers = RightAnswers10001();
    if (!c.bRight) answers.pop_back();
    const Reply info = Ask(m_l10001);
    const Bytes packet = Packet(m_l10001, Answer310(m_l10001, info, answers));
    const authsrv::Outcome first = Handle(packet);
    EXPECT_EQ(Expect(first, m_l10001).ulResult, c.ulResult) << c.pszName;
    for (uint32_t n = 1; n < kMaxAnswers; ++n)
      EXPECT_EQ(ResendAndCompare(packet, first, m_l10001).ulResult, c.ulResult) << c.pszName;
    EXPECT_TRUE(Handle(packet).bClose) << c.pszName << ": answered three times in all";
  }
  EXPECT_EQ(Answer(m_l10001, Ask(m_l10001), RightAnswers10001()).ulResult, 0u) << "one failure, not three";
}

// What the module does when its single-attempt limit runs out after the server decided the
// 310: it encodes the same answers again (a new nonce and timestamp), perhaps for another
// instance. It gets the session's decision, with no second effect.
TEST_F(Replay, AnAnswerEncodedAgainGetsItsSessionsDecision) {
  std::vector<Bytes> wrongAnswers = RightAnswers10001();
  wrongAnswers.pop_back();
  const Reply wrongInfo = Ask(m_l10001);
  const Reply wrong = Answer(m_l10001, wrongInfo, wrongAnswers);
  EXPECT_EQ(wrong.ulResult, 2u);
  for (int i = 0; i < 6; ++i) {
    const Reply again = Answer(m_l10001, wrongInfo, wrongAnswers);
    EXPECT_EQ(again.Plain, wrong.Plain) << "the same reply, its timestamp too";
  }
  EXPECT_NE(
      m_strLog.find("reply 311 UIN 10001 again: its session was decided for the same answers (a resend)"),
      std::string::npos)
      << m_strLog;

  // The six repeats counted nothing: with three more wrong answers the budget (five) still holds.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Answer(m_l10001, Ask(m_l10001), wrongAnswers).ulResult, 2u) << i;
  const Reply info = Ask(m_l10001);
  const Reply verdict = Answer(m_l10001, info, RightAnswers10001());
  ASSERT_EQ(verdict.ulResult, 0u) << "not locked";
  const Reply again = Answer(m_l10001, info, RightAnswers10001());
  EXPECT_EQ(again.Plain, verdict.Plain);
  EXPECT_FALSE(again.SppKey.empty()) << "the signature key again";
  EXPECT_EQ(Answer(m_l10001, info, wrongAnswers).ulResult, 2u) << "other answers for the used-up session";
}

TEST_F(Replay, TimestampsMoreThanTheWindowBelowTheNewestAreRefused) {
  const uint32_t kNewest = 0x5F000000;  // the timestamp of every request of the test client
  const uint32_t nWindow = AccountLimits().nReplayWindowS;
  const Reply info = Ask(m_l10001);

  const Reply old308 = Expect(Send(m_l10001, WithTimestamp(Body308(10001), kNewest - nWindow - 1)), m_l10001);
  EXPECT_EQ(old308.ushCommand, 309);
  EXPECT_EQ(old308.ulResult, RefusalCodes().ulReplayed);
  EXPECT_EQ(old308.strMessage, "请求已过期，请重新验证");
  EXPECT_EQ(old308.ushSourceId, 0xFFFF);
  EXPECT_TRUE(old308.Items.empty());

  const Bytes old310 = WithTimestamp(Answer310(m_l10001, info, RightAnswers10001()), kNewest - nWindow - 1);
  const Reply refused = Expect(Send(m_l10001, old310), m_l10001);
  EXPECT_EQ(refused.ushCommand, 311);
  EXPECT_EQ(refused.ulResult, RefusalCodes().ulReplayed);
  EXPECT_EQ(refused.ushSourceId, info.ushSourceId);
  EXPECT_NE(m_strLog.find("reply 311 UIN 10001: refused (result 5): replayed request"), std::string::npos)
      << m_strLog;

  // At the edge of the window the request counts; the refused one did not use the session up.
  const Bytes edge = WithTimestamp(Answer310(m_l10001, info, RightAnswers10001()), kNewest - nWindow);
  EXPECT_EQ(Expect(Send(m_l10001, edge), m_l10001).ulResult, 0u);
}

TEST_F(Replay, AClientWhoseClockIsWrongStillGetsThrough) {
  for (uint32_t dwTimestamp : {12345u, 0xFFFFFF00u}) {
    const Reply info = Expect(Send(m_l10001, WithTimestamp(Body308(10001), dwTimestamp)), m_l10001);
    ASSERT_EQ(info.ulResult, 1u) << dwTimestamp;
    const Bytes answer = WithTimestamp(Answer310(m_l10001, info, RightAnswers10001()), dwTimestamp + 2);
    EXPECT_EQ(Expect(Send(m_l10001, answer), m_l10001).ulResult, 0u) << dwTimestamp;
    m_clock.AdvanceSeconds(AccountLimits().nNonceMemoryS);  // the next clock starts afresh
  }
}

TEST_F(Replay, SeenNoncesAreKeptForTheNonceMemory) {
  const Bytes ask = Packet(m_l10001, Body308(10001));
  const authsrv::Outcome first = Handle(ask);
  const Reply info = Expect(first, m_l10001);
  m_clock.AdvanceSeconds(AccountLimits().nNonceMemoryS - 1);
  EXPECT_EQ(ResendAndCompare(ask, first, m_l10001).ushSourceId, info.ushSourceId);
  m_clock.AdvanceSeconds(1);
  const Reply later = Expect(Handle(ask), m_l10001);
  EXPECT_EQ(later.ulResult, 1u);
  EXPECT_NE(later.ushSourceId, info.ushSourceId) << "forgotten: a request of its own again";
}

TEST_F(Replay, ACaptured310ReplayedLaterIsRefused) {
  const Reply info = Ask(m_l10001);
  const Bytes captured = Packet(m_l10001, Answer310(m_l10001, info, RightAnswers10001()));
  EXPECT_EQ(Expect(Handle(captured), m_l10001).ulResult, 0u);

  m_clock.AdvanceSeconds(AccountLimits().nNonceMemoryS);
  EXPECT_EQ(Expect(Handle(captured), m_l10001).ulResult, 2u) << "its session is used up";
  EXPECT_NE(m_strLog.find("no verification under way for this session"), std::string::npos);

  // Once the player has made a request of a later time, the timestamp alone refuses it.
  m_clock.AdvanceSeconds(AccountLimits().nNonceMemoryS);
  EXPECT_EQ(Expect(Send(m_l10001, WithTimestamp(Body308(10001), 0x5F000000 + 400)), m_l10001).ulResult, 1u);
  EXPECT_EQ(Expect(Handle(captured), m_l10001).ulResult, RefusalCodes().ulReplayed);
}

TEST_F(ReplayOneId, ASessionIdComesBackOnlyAfterTheIdMemory) {
  const Reply info = Ask(m_l10001);
  ASSERT_EQ(info.ushSourceId, 7);
  const Bytes captured = Packet(m_l10001, Answer310(m_l10001, info, RightAnswers10001()));
  EXPECT_EQ(Expect(Handle(captured), m_l10001).ulResult, 0u);

  // However many requests 308 come, 7 is not given to this UIN again within the hour.
  const Reply again = Ask(m_l10001);
  EXPECT_EQ(again.ulResult, RefusalCodes().ulThrottled);
  EXPECT_NE(m_strLog.find("no free session ID for this UIN"), std::string::npos) << m_strLog;

  // An hour later 7 is free; the captured request is older than the new one and refused.
  m_clock.AdvanceSeconds(AccountLimits().nSessionIdMemoryS);
  const Reply fresh = Expect(Send(m_l10001, WithTimestamp(Body308(10001), 0x5F000000 + 3600)), m_l10001);
  ASSERT_EQ(fresh.ushSourceId, 7);
  EXPECT_EQ(Expect(Handle(captured), m_l10001).ulResult, RefusalCodes().ulReplayed);
  const Bytes answer = WithTimestamp(Answer310(m_l10001, fresh, RightAnswers10001()), 0x5F000000 + 3601);
  EXPECT_EQ(Expect(Send(m_l10001, answer), m_l10001).ulResult, 0u) << "the player's own answer still counts";
}
