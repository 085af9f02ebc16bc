// TProtocalHandler inside the auth account component: what each connection event does in
// each state, the received-packet path, and the replacement of a pending package.
#include "AccountFixture.h"

namespace authtest {
namespace {

// The states a host can bring the handler into.
enum class Phase { Idle, Connecting, Sent, Answering };

struct EventCase {
  const char* lpszName;
  Phase ePhase;
  bool bClose;     // OnClose, else OnError
  bool bReported;  // the host hears AUTH_ERR_CONNECT
};

// A failure report closes twice: the handler first, then the component in its callback.
const std::vector<std::string> kFailureCloses = {"Unadvise(1131)", "Close", "Advise(1131,0)",
                                                 "Unadvise(1131)", "Close", "Advise(1131,0)"};

class HandlerTest : public AuthAccountTest {
 protected:
  void Enter(Phase ePhase) {
    MakeReady();
    if (ePhase == Phase::Connecting) {
      ASSERT_EQ(1u, Verify());
    }
    if (ePhase == Phase::Sent) VerifyAndConnect();
    if (ePhase == Phase::Answering) ReachAnswering();
    m_sink.Events.clear();
    Factory()->ClearCalls();
    m_debug.Clear();
  }
};

// OnClose ends the exchange in every state; OnError only while connecting.
TEST_F(HandlerTest, ConnectionEventsByState) {
  const EventCase cases[] = {
      {"close while idle", Phase::Idle, true, true},
      {"close while connecting", Phase::Connecting, true, true},
      {"close after the send", Phase::Sent, true, true},
      {"close while answering", Phase::Answering, true, true},
      {"error while idle", Phase::Idle, false, false},
      {"error while connecting", Phase::Connecting, false, true},
      {"error after the send", Phase::Sent, false, false},
      {"error while answering", Phase::Answering, false, false},
  };
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.lpszName);
    Enter(c.ePhase);
    ASSERT_EQ(1, c.bClose ? Factory()->FireClose(3) : Factory()->FireError(3));
    if (!c.bReported) {
      EXPECT_TRUE(m_sink.Events.empty());
      EXPECT_TRUE(ClientCalls().empty());
      continue;
    }
    ASSERT_EQ(1u, m_sink.Events.size());
    EXPECT_EQ(AUTH_ERR_CONNECT, m_sink.Events[0].Error.dwCode);
    EXPECT_EQ(kFailureCloses, ClientCalls());
  }
}

// An ignored error leaves the exchange running: the reply still arrives.
TEST_F(HandlerTest, IgnoredErrorKeepsTheRequestWaiting) {
  Enter(Phase::Sent);
  ASSERT_EQ(1, Factory()->FireError(1));
  ReplyHead head;
  Bytes reply = Reply309(head, "", ByteWriter().U8(0).U8(0).Get());
  ASSERT_EQ(1, Factory()->FireReceive(reply.data(), int(reply.size())));
  EXPECT_EQ(1, CountEvents("OnVerifyQuestion"));
}

TEST_F(HandlerTest, ConnectSuccessWithoutPackageOnlyMarksTheConnection) {
  Enter(Phase::Idle);
  ASSERT_EQ(1, Factory()->FireConnectSuccess());
  EXPECT_EQ(0, Factory()->SentCount());
  EXPECT_EQ(
      (std::vector<std::string>{"[Trace]TProtocalHandler::Connect Success ! time : " + TimeTail(s_dwNow)}),
      ComponentLines());
  // The handler stays idle: no time limit runs.
  s_dwNow += 100000;
  Factory()->Tick();
  EXPECT_TRUE(ClientCalls().empty());
  EXPECT_TRUE(m_sink.Events.empty());
  // A request now goes out at once on that connection.
  QuestionBlock answers = {};
  ASSERT_EQ(1u, m_pAccount->VerifyAnswer(&answers));
  EXPECT_EQ(1, Factory()->SentCount());
  EXPECT_EQ(std::vector<std::string>{"Send(" + std::to_string(Factory()->SentLength(0)) + ")"},
            ClientCalls());
}

// An undecodable packet is logged and changes nothing: the request still waits, and the
// single-attempt limit leads to a reconnect and a resend.
TEST_F(HandlerTest, UndecodablePacketLeavesTheRequestWaiting) {
  Enter(Phase::Sent);
  const unsigned char garbage[] = {0x00, 0x40, 0x01};
  ASSERT_EQ(1, Factory()->FireReceive(garbage, sizeof garbage));
  EXPECT_EQ((std::vector<std::string>{"[Trace]" + Cp936("收到包! time : ") + TimeTail(s_dwNow),
                                      "[Error]Parse packet fail! time : " + TimeTail(s_dwNow)}),
            ComponentLines());
  EXPECT_TRUE(m_sink.Events.empty());
  s_dwNow += 2901;
  Factory()->Tick();
  EXPECT_EQ((std::vector<std::string>{"Unadvise(1131)", "Close", "Advise(1131,0)", "Reconnect"}),
            ClientCalls());
  ASSERT_EQ(1, Factory()->FireConnectSuccess());
  EXPECT_EQ(2, Factory()->SentCount());
  RequestFrame frame = Frame308();
  ExpectSent308(frame, Operation());
}

// A reply with nothing to key it (before any request was encoded) is not parsed.
TEST_F(HandlerTest, ReplyBeforeAnyRequestIsNotParsed) {
  Enter(Phase::Idle);
  ReplyHead head;
  Bytes reply = Reply309(head, "");
  ASSERT_EQ(1, Factory()->FireReceive(reply.data(), int(reply.size())));
  EXPECT_TRUE(m_sink.Events.empty());
  EXPECT_EQ(1, CountLines(ErrorLine("Parse packet fail! time : " + TimeTail(s_dwNow))));
  EXPECT_TRUE(TestFactoryJournal(Factory(), {"CreateInstance(1054"}).empty());
}

// A second package while one is pending replaces it: only the newer one is sent.
TEST_F(HandlerTest, NewPackageReplacesThePendingOne) {
  Enter(Phase::Connecting);
  QuestionBlock answers = {};
  ASSERT_EQ(1u, m_pAccount->VerifyAnswer(&answers));
  EXPECT_EQ((std::vector<std::string>{"Connect"}), ClientCalls());
  ASSERT_EQ(1, Factory()->FireConnectSuccess());
  ASSERT_EQ(1, Factory()->SentCount());
  RequestFrame frame = Frame310(0xFFFF, 0xFFFF);
  ExpectSent310(frame, 0, {});
}

// The send step fails inside OnConnectSuccess when the request cannot be sealed: the
// connection is dropped and the host hears of it with code 0.
TEST_F(HandlerTest, SendStepFailureOnConnectIsReported) {
  Enter(Phase::Connecting);
  Factory()->RefuseComponent(MOSRI_ID_REQUEST_CIPHER, 1);
  ASSERT_EQ(1, Factory()->FireConnectSuccess());
  EXPECT_EQ(0, Factory()->SentCount());
  ASSERT_EQ(1u, m_sink.Events.size());
  EXPECT_EQ(0u, m_sink.Events[0].Error.dwCode);
  EXPECT_EQ(kFailureCloses, ClientCalls());

  // On an open connection the same failure is only the result of the request.
  Factory()->RefuseComponent(MOSRI_ID_REQUEST_CIPHER, 0);
  Enter(Phase::Answering);
  Factory()->RefuseComponent(MOSRI_ID_REQUEST_CIPHER, 1);
  QuestionBlock answers = {};
  EXPECT_EQ(0u, m_pAccount->VerifyAnswer(&answers));
  EXPECT_TRUE(m_sink.Events.empty());
  EXPECT_EQ(1, CountLines(ErrorLine("TProtocalHandler::SendPackage Fail ! time : " + TimeTail(s_dwNow))));
  Factory()->RefuseComponent(MOSRI_ID_REQUEST_CIPHER, 0);
}

// A package refused by a refused Connect replaced the one that was connecting and goes with
// it: the connection that comes up afterwards sends nothing, and no limit runs.
TEST_F(HandlerTest, RefusedPackageIsNeverSentLater) {
  Enter(Phase::Connecting);
  Factory()->SetConnectResult(0);
  QuestionBlock answers = {};
  EXPECT_EQ(0u, m_pAccount->VerifyAnswer(&answers));
  Factory()->SetConnectResult(1);
  ASSERT_EQ(1, Factory()->FireConnectSuccess());
  EXPECT_EQ(0, Factory()->SentCount());
  s_dwNow += 100000;
  Factory()->ClearCalls();
  Factory()->Tick();
  EXPECT_TRUE(ClientCalls().empty());
  EXPECT_TRUE(m_sink.Events.empty());
}

}  // namespace
}  // namespace authtest
