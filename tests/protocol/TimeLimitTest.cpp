// The two time limits of the exchange on the controlled clock, driven by the component's
// timer: the overall limit from the hand-over of the package, and the 2900 ms single-attempt
// limit after which the connection is dropped and made again.
#include "AccountFixture.h"

namespace authtest {
namespace {

const std::vector<std::string> kReconnect = {"Unadvise(1131)", "Close", "Advise(1131,0)", "Reconnect"};
const std::vector<std::string> kClose = {"Unadvise(1131)", "Close", "Advise(1131,0)"};

class TimeLimitTest : public AuthAccountTest {
 protected:
  // One tick of the 1000 ms timer at the given time.
  std::vector<std::string> TickAt(DWORD dwNow) {
    s_dwNow = dwNow;
    Factory()->ClearCalls();
    m_debug.Clear();
    EXPECT_EQ(1, Factory()->Tick());
    return ClientCalls();
  }

  std::string AttemptLine(DWORD dwConnected, DWORD dwNow) const {
    return TraceLine(Cp936("单次登录尝试超时, LastConnectSuccessTime : ") + TimeTail(dwConnected) +
                     ",\t\t\t\t\t\tCurrenTime : " + TimeTail(dwNow));
  }
  std::string OverallLine(DWORD dwStart, DWORD dwNow) const {
    return ErrorLine(Cp936("登录总体超时, SendPacketStartTime : ") + TimeTail(dwStart) +
                     ",\t\t\t\tCurrenTime : " + TimeTail(dwNow));
  }
};

struct AttemptCase {
  DWORD dwStart;  // the time of the request and of its connection
  DWORD dwElapsed;
  bool bReconnect;
};

// Strictly more than 2900 ms after the connection, also across a wrap of the tick count.
TEST_F(TimeLimitTest, SingleAttemptLimitReconnects) {
  const AttemptCase cases[] = {
      {100000, 2900, false},
      {100000, 2901, true},
      {0xFFFFFF00u, 2900, false},
      {0xFFFFFF00u, 2901, true},
  };
  for (const AttemptCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.dwStart) + " + " + std::to_string(c.dwElapsed));
    s_dwNow = c.dwStart;
    MakeReady();
    VerifyAndConnect();
    const DWORD dwNow = c.dwStart + c.dwElapsed;
    std::vector<std::string> calls = TickAt(dwNow);
    if (!c.bReconnect) {
      EXPECT_TRUE(calls.empty());
      EXPECT_TRUE(ComponentLines().empty());
      continue;
    }
    EXPECT_EQ(kReconnect, calls);
    EXPECT_EQ(1, CountLines(AttemptLine(c.dwStart, dwNow)));
    EXPECT_TRUE(m_sink.Events.empty());
    // The same request goes out again on the new connection.
    ASSERT_EQ(1, Factory()->FireConnectSuccess());
    RequestFrame frame = Frame308();
    ExpectSent308(frame, Operation());
    m_pAccount->Stop();
  }
}

// While connecting there is no single-attempt limit (the TCP client has its own).
TEST_F(TimeLimitTest, NoReconnectWhileConnecting) {
  MakeReady();
  ASSERT_EQ(1u, Verify());
  EXPECT_TRUE(TickAt(s_dwNow + 10000).empty());
}

struct OverallCase {
  DWORD dwStart;
  DWORD dwElapsed;
  bool bTimedOut;
};

// Strictly more than 60000 ms after the hand-over; checked before the single attempt.
TEST_F(TimeLimitTest, OverallLimitEndsTheExchange) {
  const OverallCase cases[] = {
      {100000, 60000, false},
      {100000, 60001, true},
      {0xFFFF0000u, 60000, false},
      {0xFFFF0000u, 60001, true},
  };
  for (const OverallCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.dwStart) + " + " + std::to_string(c.dwElapsed));
    m_sink.Events.clear();
    s_dwNow = c.dwStart;
    MakeReady();
    VerifyAndConnect();
    const DWORD dwNow = c.dwStart + c.dwElapsed;
    std::vector<std::string> calls = TickAt(dwNow);
    if (!c.bTimedOut) {
      EXPECT_EQ(kReconnect, calls);  // only the single attempt ran out
      EXPECT_TRUE(m_sink.Events.empty());
      m_pAccount->Stop();
      continue;
    }
    EXPECT_EQ(kClose, std::vector<std::string>(calls.begin(), calls.begin() + 3));
    EXPECT_EQ(1, CountLines(OverallLine(c.dwStart, dwNow)));
    EXPECT_EQ(0, CountLines(AttemptLine(c.dwStart, dwNow)));
    ASSERT_EQ(1u, m_sink.Events.size());
    EXPECT_EQ(AUTH_ERR_TIMEOUT, m_sink.Events[0].Error.dwCode);
    EXPECT_EQ(Cp936("登陆超时!"), m_sink.Events[0].Error.szMessage);
    EXPECT_TRUE(TestFactoryJournal(Factory(), {"Reconnect"}).empty());
  }
}

// A server that accepts connections and never answers: every reconnect resends, but the
// overall limit keeps running from the hand-over and ends the exchange after 60 s.
TEST_F(TimeLimitTest, ResendsDoNotRestartTheOverallLimit) {
  MakeReady();
  const DWORD dwStart = s_dwNow;
  VerifyAndConnect();
  DWORD dwNow = dwStart;
  int nResends = 0;
  while (m_sink.Events.empty() && dwNow - dwStart < 70000) {
    dwNow += 1000;
    std::vector<std::string> calls = TickAt(dwNow);
    if (calls == kReconnect) {
      ASSERT_EQ(1, Factory()->FireConnectSuccess());
      ++nResends;
    }
  }
  EXPECT_EQ(dwStart + 61000, dwNow);
  EXPECT_GE(nResends, 10);
  EXPECT_EQ(nResends + 1, Factory()->SentCount());
  ASSERT_EQ(1u, m_sink.Events.size());
  EXPECT_EQ(AUTH_ERR_TIMEOUT, m_sink.Events[0].Error.dwCode);
  EXPECT_EQ(1, CountLines(OverallLine(dwStart, dwNow)));
}

// Request 310 is a new hand-over with a limit of its own; while the player answers no limit
// runs at all.
TEST_F(TimeLimitTest, AnswerStartsItsOwnLimit) {
  MakeReady();
  ReachAnswering();
  EXPECT_TRUE(TickAt(s_dwNow + 100000).empty());
  EXPECT_EQ(1u, m_sink.Events.size());
  const DWORD dwAnswered = s_dwNow;
  QuestionBlock answers = {};
  ASSERT_EQ(1u, m_pAccount->VerifyAnswer(&answers));
  // Sent on the open connection without a new connect: only the overall limit watches it.
  EXPECT_TRUE(TickAt(dwAnswered + 60000).empty());
  TickAt(dwAnswered + 60001);
  ASSERT_EQ(2u, m_sink.Events.size());
  EXPECT_EQ(AUTH_ERR_TIMEOUT, m_sink.Events[1].Error.dwCode);
}

// A reply out of turn (a verdict in answer to request 308) is not an answer: the attempt
// limit still drops the connection and request 308 goes out again.
TEST_F(TimeLimitTest, ReplyOutOfTurnLeavesTheAttemptLimitRunning) {
  MakeReady();
  VerifyAndConnect();
  const DWORD dwConnected = s_dwNow;
  ReplyHead verified;
  verified.ulResult = 0;
  const Bytes reply = Reply311(verified, Bytes(16, 0x66), "");
  ASSERT_EQ(1, Factory()->FireReceive(reply.data(), int(reply.size())));
  EXPECT_TRUE(TickAt(dwConnected + 2900).empty());
  EXPECT_EQ(kReconnect, TickAt(dwConnected + 2901));
  ASSERT_EQ(1, Factory()->FireConnectSuccess());
  EXPECT_EQ(2, Factory()->SentCount());
  ExpectSent308(Frame308(), Operation());
  EXPECT_TRUE(m_sink.Events.empty());
}

// A refused Reconnect after the single attempt would leave the exchange hanging: the host
// hears of it as a lost connection.
TEST_F(TimeLimitTest, RefusedReconnectIsReported) {
  MakeReady();
  VerifyAndConnect();
  Factory()->SetReconnectResult(0);
  std::vector<std::string> expected = kReconnect;
  expected.insert(expected.end(), kClose.begin(), kClose.end());  // the component's close
  EXPECT_EQ(expected, TickAt(s_dwNow + 2901));
  ASSERT_EQ(1u, m_sink.Events.size());
  EXPECT_EQ(AUTH_ERR_CONNECT, m_sink.Events[0].Error.dwCode);
  EXPECT_EQ(Cp936("登陆超时!"), m_sink.Events[0].Error.szMessage);
  TickAt(s_dwNow + 100000);
  EXPECT_EQ(1u, m_sink.Events.size());
}

}  // namespace
}  // namespace authtest
