// Answers the component cannot encode. On the connection kept open after reply 309 request 310
// is encoded at once: VerifyAnswer gives 0, nothing is sent, no event follows, nothing is left
// pending, and the player may answer again on that connection. After that connection was lost
// the request is encoded once a new one is made: VerifyAnswer gives 1, then OnAuthError with
// code 0 and the connection is closed. In no case does a time limit run on for the request.
#include <string.h>

#include "AccountFixture.h"

namespace authtest {
namespace {

struct UnsendableCase {
  const char* lpszName;
  void (*pfnSpoil)(QuestionBlock&);
  int nCipherOutput;  // the request cipher's output size while the answer is encoded; -1 its own
  bool bNoCipher;     // no request cipher can be made
};

void OneItem(QuestionBlock& b, uint8_t chMbItemId) {
  b.Answer.chItemCount = 1;
  b.Answer.Items[0].chMbItemId = chMbItemId;
}

const UnsendableCase kCases[] = {
    {"answer of 256 bytes",
     [](QuestionBlock& b) {
       OneItem(b, MB_ITEM_TEXT);
       memset(b.Answer.Items[0].szText, 'a', 256);
     },
     -1, false},
    // 86 characters of code page 936: 172 bytes there, 258 in UTF-8.
    {"answer over 255 bytes once in UTF-8",
     [](QuestionBlock& b) {
       OneItem(b, MB_ITEM_TEXTS);
       for (int n = 0; n < 86; ++n) memcpy(b.Answer.Items[0].szText + 2 * n, "\xB0\xB2", 2);
     },
     -1, false},
    {"answer without terminator",
     [](QuestionBlock& b) {
       OneItem(b, MB_ITEM_QUESTIONS);
       b.Answer.Items[0].Questions.chQuestionCount = 1;
       memset(b.Answer.Items[0].Questions.Entries[0].szQuestion, 'a', 512);
     },
     -1, false},
    {"card answer longer than rows x columns",
     [](QuestionBlock& b) {
       OneItem(b, MB_ITEM_CARD);
       b.Answer.Items[0].Card.Coordinate.chRows = 2;
       b.Answer.Items[0].Card.Coordinate.chColumns = 2;
       strcpy(b.Answer.Items[0].Card.Coordinate.szAnswer, "abcde");
     },
     -1, false},
    {"six items", [](QuestionBlock& b) { b.Answer.chItemCount = 6; }, -1, false},
    {"no cipher output", [](QuestionBlock&) {}, 0, false},
    {"no request cipher", [](QuestionBlock&) {}, -1, true},
};

class RefusedAnswerTest : public AuthAccountTest {
 protected:
  // Arms the case's fault and returns its answer block; Disarm undoes the fault.
  static QuestionBlock Arm(const UnsendableCase& c) {
    QuestionBlock answers;
    memset(&answers, 0, sizeof answers);
    c.pfnSpoil(answers);
    Factory()->SetCipherOutputSize(MOSRI_ID_REQUEST_CIPHER, c.nCipherOutput);
    Factory()->RefuseComponent(MOSRI_ID_REQUEST_CIPHER, c.bNoCipher);
    return answers;
  }
  static void Disarm() {
    Factory()->SetCipherOutputSize(MOSRI_ID_REQUEST_CIPHER, -1);
    Factory()->RefuseComponent(MOSRI_ID_REQUEST_CIPHER, 0);
  }

  // 65 s of ticks, past every limit: no event, nothing sent, the connection left alone.
  void ExpectNothingFollows() {
    const size_t nEvents = m_sink.Events.size();
    const int nSent = Factory()->SentCount();
    Factory()->ClearCalls();
    for (int i = 0; i < 65; ++i) {
      s_dwNow += 1000;
      Factory()->Tick();
    }
    EXPECT_EQ(nEvents, m_sink.Events.size());
    EXPECT_EQ(nSent, Factory()->SentCount());
    EXPECT_TRUE(ClientCalls().empty());
  }

  // Answers that can be sent (none asked for) go out, and the server's verdict arrives.
  void AnswerAndVerify(bool bOnNewConnection) {
    Factory()->ClearCalls();
    QuestionBlock answers = {};
    ASSERT_EQ(1u, m_pAccount->VerifyAnswer(&answers));
    if (bOnNewConnection) {
      EXPECT_EQ(std::vector<std::string>{"Connect"}, ClientCalls());
      ASSERT_EQ(1, Factory()->FireConnectSuccess());
    } else {
      EXPECT_EQ(std::vector<std::string>{"Send(" + std::to_string(LastSent().size()) + ")"}, ClientCalls());
    }
    ExpectSent310(Frame310(0x1234, 0x5678), 0, {});
    ReplyHead accepted;
    accepted.ulResult = 0;
    const Bytes reply = Reply311(accepted, {1, 2, 3}, "");
    ASSERT_EQ(1, Factory()->FireReceive(reply.data(), int(reply.size())));
    ASSERT_FALSE(m_sink.Events.empty());
    EXPECT_EQ("OnAuthSignature", m_sink.Events.back().strKind);
  }

  std::string RefusedLine() const {
    return ErrorLine("TProtocalHandler::SendPackage Fail ! time : " + TimeTail(s_dwNow));
  }
};

TEST_F(RefusedAnswerTest, OnTheOpenConnectionTheCallIsRefusedAndTheQuestionsStayOpen) {
  MakeReady();
  for (const UnsendableCase& c : kCases) {
    SCOPED_TRACE(c.lpszName);
    m_sink.Events.clear();
    ReachAnswering();
    Factory()->ClearCalls();
    m_debug.Clear();
    const int nSent = Factory()->SentCount();
    QuestionBlock answers = Arm(c);
    EXPECT_EQ(0u, m_pAccount->VerifyAnswer(&answers));
    Disarm();
    EXPECT_EQ(nSent, Factory()->SentCount());
    EXPECT_TRUE(ClientCalls().empty());  // the connection of reply 309 stays open
    EXPECT_EQ(1, CountLines(RefusedLine()));
    EXPECT_EQ(1u, m_sink.Events.size());
    ExpectNothingFollows();
    // The player answers again, on the same connection.
    AnswerAndVerify(false);
    EXPECT_EQ(2u, m_sink.Events.size());
  }
}

TEST_F(RefusedAnswerTest, OnANewConnectionTheRequestFailsOnceConnected) {
  MakeReady();
  for (const UnsendableCase& c : kCases) {
    SCOPED_TRACE(c.lpszName);
    m_sink.Events.clear();
    ReachAnswering();
    ASSERT_EQ(1, Factory()->FireClose(0));  // the server closes the connection it kept
    ASSERT_EQ(2u, m_sink.Events.size());
    EXPECT_EQ(AUTH_ERR_CONNECT, m_sink.Events[1].Error.dwCode);
    Factory()->ClearCalls();
    const int nSent = Factory()->SentCount();
    QuestionBlock answers = Arm(c);
    EXPECT_EQ(1u, m_pAccount->VerifyAnswer(&answers));
    EXPECT_EQ(std::vector<std::string>{"Connect"}, ClientCalls());
    ASSERT_EQ(1, Factory()->FireConnectSuccess());
    Disarm();
    EXPECT_EQ(nSent, Factory()->SentCount());
    ASSERT_EQ(3u, m_sink.Events.size());
    const AuthError& error = m_sink.Events[2].Error;
    EXPECT_EQ("OnAuthError", m_sink.Events[2].strKind);
    EXPECT_EQ(uint32_t(AUTH_ERR_NONE), error.dwCode);
    EXPECT_EQ(0u, error.ulResult);
    EXPECT_STREQ("", error.szMessage);
    const std::vector<std::string> calls = ClientCalls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ((std::vector<std::string>{"Unadvise(1131)", "Close", "Advise(1131,0)"}),
              std::vector<std::string>(calls.end() - 3, calls.end()));
    ExpectNothingFollows();
    // Answers that can be sent still go out, on a connection of their own.
    AnswerAndVerify(true);
    EXPECT_EQ(4u, m_sink.Events.size());
  }
}

// A refused VerifyAnswer drops the request it replaced: no time-out comes for it later, and its
// reply, if the server still sends one, is out of turn.
TEST_F(RefusedAnswerTest, ARefusedAnswerLeavesNoRequestUnderWay) {
  struct UnderWayCase {
    const char* lpszName;
    bool bConfirming;  // request 310 under way on the kept connection, else request 308
  };
  const UnderWayCase cases[] = {{"request 308 under way", false}, {"request 310 under way", true}};
  MakeReady();
  for (const UnderWayCase& u : cases) {
    SCOPED_TRACE(u.lpszName);
    m_sink.Events.clear();
    if (u.bConfirming) ReachConfirming();
    else VerifyAndConnect();
    const size_t nEvents = m_sink.Events.size();
    QuestionBlock answers = Arm(kCases[0]);
    EXPECT_EQ(0u, m_pAccount->VerifyAnswer(&answers));
    Disarm();
    ExpectNothingFollows();
    ReplyHead head;
    head.ulResult = u.bConfirming ? 0 : 1;
    const Bytes reply = u.bConfirming ? Reply311(head, {1}, "") : Reply309(head, "");
    ASSERT_EQ(1, Factory()->FireReceive(reply.data(), int(reply.size())));
    EXPECT_EQ(nEvents, m_sink.Events.size());
  }
}

}  // namespace
}  // namespace authtest
