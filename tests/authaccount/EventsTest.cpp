// What the host hears: refusals by the server, failures of the exchange with their AuthError
// codes, and hosts that call back into the component or release it from inside an event.
#include <string.h>
#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#endif

#include "AccountFixture.h"
#include "module/ModuleHost.h"
#include "support/TrapCatcher.h"

namespace authtest {
namespace {

const uint32_t kNoCode = 0;

void ExpectError(const Event& event, uint32_t dwCode, uint32_t ulResult, const std::string& strMessage) {
  ASSERT_EQ("OnAuthError", event.strKind);
  EXPECT_EQ(dwCode, event.Error.dwCode);
  EXPECT_EQ(ulResult, event.Error.ulResult);
  EXPECT_EQ(0u, event.Error.dwReserved);
  EXPECT_EQ(strMessage, std::string(event.Error.szMessage));
  // The record is zero-filled behind the message.
  const unsigned char* pBytes = reinterpret_cast<const unsigned char*>(&event.Error);
  for (size_t i = 12 + strMessage.size(); i < sizeof event.Error; ++i) ASSERT_EQ(0, pBytes[i]) << i;
}

struct RefusalCase {
  const char* lpszName;
  bool bAnswer;  // reply 311 to request 310, else reply 309 to request 308
  uint32_t ulResult;
  const char* lpszLine;  // UTF-8
};

// A refused reply closes the connection and reports the server's result and message.
TEST_F(AuthAccountTest, RefusedRepliesReportTheServersResult) {
  const RefusalCase cases[] = {
      {"309 with result 0", false, 0, "拉取密保问题失败! time : "},
      {"309 with result 2", false, 2, "拉取密保问题失败! time : "},
      {"311 with result 1", true, 1, "密保签名验证失败! time : "},
  };
  MakeReady();
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.lpszName);
    m_sink.Events.clear();
    ReplyHead head;
    head.ulResult = c.ulResult;
    Bytes reply;
    if (c.bAnswer) {
      ReachAnswering();
      QuestionBlock answers = {};
      ASSERT_EQ(1u, m_pAccount->VerifyAnswer(&answers));
      reply = Reply311(head, Bytes(16, 0x77), "密码");
    } else {
      VerifyAndConnect();
      reply = Reply309(head, "密码");
    }
    Factory()->ClearCalls();
    m_debug.Clear();
    ASSERT_EQ(1, Factory()->FireReceive(reply.data(), int(reply.size())));
    ASSERT_EQ(c.bAnswer ? 2u : 1u, m_sink.Events.size());
    ExpectError(m_sink.Events.back(), AUTH_ERR_SERVER, c.ulResult, Cp936("密码"));
    EXPECT_EQ(1, CountLines(TraceLine(Cp936(c.lpszLine) + TimeTail(s_dwNow))));
    EXPECT_EQ((std::vector<std::string>{"Unadvise(1131)", "Close", "Advise(1131,0)"}), ClientCalls());
    // Nothing is pending any more: no time limit fires later.
    s_dwNow += 100000;
    Factory()->Tick();
    EXPECT_EQ(c.bAnswer ? 2u : 1u, m_sink.Events.size());
  }
}

// The server's message reaches the host as sent; in the component's lines its control
// characters are escaped, so it cannot start a line of its own.
TEST_F(AuthAccountTest, ServerMessageIsEscapedInLinesAndKeptForTheHost) {
  const std::string strForged = "no\n[T1][M1250][Error]forged\x1b[0m";
  MakeReady();
  ReachConfirming();
  ReplyHead head;
  head.ulResult = 3;
  const Bytes reply = Reply311(head, {}, strForged);
  ASSERT_EQ(1, Factory()->FireReceive(reply.data(), int(reply.size())));
  ASSERT_EQ(2u, m_sink.Events.size());
  ExpectError(m_sink.Events[1], AUTH_ERR_SERVER, 3, strForged);
  EXPECT_TRUE(m_debug.Contains("ushSppKeyLen = 0, \n, Message = no\\n[T1][M1250][Error]forged\\x1b[0m\n"));
  for (const std::string& strLine : m_debug.Lines()) EXPECT_NE(0u, strLine.find("[T1][M1250]")) << strLine;
}

TEST_F(AuthAccountTest, AcceptedVerdictWithoutKeyStillDeliversTheSignatureEvent) {
  MakeReady();
  ReachAnswering();
  QuestionBlock answers = {};
  ASSERT_EQ(1u, m_pAccount->VerifyAnswer(&answers));
  ReplyHead head;
  head.ulResult = 0;
  Bytes reply = Reply311(head, {}, "");
  ASSERT_EQ(1, Factory()->FireReceive(reply.data(), int(reply.size())));
  ASSERT_EQ(2u, m_sink.Events.size());
  EXPECT_EQ("OnAuthSignature", m_sink.Events[1].strKind);
  EXPECT_TRUE(m_sink.Events[1].SppKey.empty());
}

struct FailureCase {
  const char* lpszName;
  std::function<void(AuthAccountTest&)> Cause;
  uint32_t dwCode;
  bool bTimeoutMessage;
};

// Failures found by the exchange reach the host as OnAuthError with the code of the cause;
// the connection is closed and nothing stays pending.
TEST_F(AuthAccountTest, FailuresOfTheExchangeEndInOnAuthError) {
  const FailureCase cases[] = {
      {"connection closed while connecting", [](AuthAccountTest&) { Factory()->FireClose(5); },
       AUTH_ERR_CONNECT, true},
      {"error while connecting", [](AuthAccountTest&) { Factory()->FireError(5); }, AUTH_ERR_CONNECT, true},
      {"connection closed after the send",
       [](AuthAccountTest&) {
         Factory()->FireConnectSuccess();
         Factory()->FireClose(0);
       },
       AUTH_ERR_CONNECT, true},
      {"request cannot be sealed",
       [](AuthAccountTest&) {
         Factory()->RefuseComponent(MOSRI_ID_REQUEST_CIPHER, 1);
         Factory()->FireConnectSuccess();
         Factory()->RefuseComponent(MOSRI_ID_REQUEST_CIPHER, 0);
       },
       kNoCode, false},
      {"no reply within the overall limit",
       [](AuthAccountTest&) {
         s_dwNow += 60001;
         Factory()->Tick();
       },
       AUTH_ERR_TIMEOUT, true},
  };
  MakeReady();
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.lpszName);
    m_sink.Events.clear();
    ASSERT_EQ(1u, Verify());
    Factory()->ClearCalls();
    c.Cause(*this);
    ASSERT_EQ(1u, m_sink.Events.size());
    ExpectError(m_sink.Events[0], c.dwCode, 0, c.bTimeoutMessage ? Cp936("登陆超时!") : "");
    std::vector<std::string> calls = ClientCalls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ((std::vector<std::string>{"Unadvise(1131)", "Close", "Advise(1131,0)"}),
              std::vector<std::string>(calls.end() - 3, calls.end()));
    s_dwNow += 100000;
    Factory()->Tick();
    EXPECT_EQ(1u, m_sink.Events.size());
  }
}

// The server may close the connection it kept open while the player answers: the host hears
// of it, and the answers still go out on a new connection.
TEST_F(AuthAccountTest, CloseWhileAnsweringIsReportedAndAnswersStillGoOut) {
  MakeReady();
  ReachAnswering();
  ASSERT_EQ(1, Factory()->FireClose(0));
  ASSERT_EQ(2u, m_sink.Events.size());
  ExpectError(m_sink.Events[1], AUTH_ERR_CONNECT, 0, Cp936("登陆超时!"));
  Factory()->ClearCalls();
  QuestionBlock answers = {};
  ASSERT_EQ(1u, m_pAccount->VerifyAnswer(&answers));
  EXPECT_EQ(std::vector<std::string>{"Connect"}, ClientCalls());
}

TEST_F(AuthAccountTest, ConnectRefusedIsAResultNotAnEvent) {
  MakeReady();
  Factory()->SetConnectResult(0);
  EXPECT_EQ(0u, Verify());
  EXPECT_EQ(1, CountLines(ErrorLine("TProtocalHandler::SendPackage Fail ! time : " + TimeTail(s_dwNow))));
  EXPECT_TRUE(m_sink.Events.empty());
}

// --- Replies out of turn ---

// The steps a reply can arrive in, as the host brings the component there.
enum class Step { Ready, Asking, Answering, Confirming, Done };

struct OutOfTurnCase {
  const char* lpszName;
  Step eStep;
  bool bVerdict;  // a reply 311 (verified, with a key), else a reply 309
  uint32_t ulResult;
  int nAwaited;  // the reply the step waits for, as the Trace line names it
};

class OutOfTurnTest : public AuthAccountTest {
 protected:
  void Enter(Step eStep) {
    m_sink.Events.clear();
    MakeReady();
    if (eStep == Step::Asking) VerifyAndConnect();
    if (eStep == Step::Answering) ReachAnswering();
    if (eStep >= Step::Confirming) ReachConfirming();
    if (eStep == Step::Done) {
      ReplyHead refused;
      refused.ulResult = 5;
      Bytes reply = Reply311(refused, {}, "no");
      ASSERT_EQ(1, Factory()->FireReceive(reply.data(), int(reply.size())));
      ASSERT_EQ(2u, m_sink.Events.size());
    }
    m_sink.Events.clear();
    Factory()->ClearCalls();
    m_debug.Clear();
  }

  static Bytes Forged(bool bVerdict, uint32_t ulResult) {
    ReplyHead head;
    head.ushSourceId = 1;
    head.ushDestinationId = 2;
    head.ulResult = ulResult;
    if (bVerdict) return Reply311(head, Bytes(16, 0x66), "forged");
    const uint16_t ids[3] = {21, 22, 23};
    const std::string texts[3] = {"f1", "f2", "f3"};
    return Reply309(head, "forged", ByteWriter().U8(0).U8(1).Raw(QuestionsItem(ids, texts, 3)).Get());
  }
};

// A reply that opens but is not the one the step waits for is consumed: no event, no change
// to the connection, one Trace line; a request under way stays under way, with its limits.
TEST_F(OutOfTurnTest, RepliesOutOfTurnChangeNothing) {
  const OutOfTurnCase cases[] = {
      {"verdict while asking", Step::Asking, true, 0, 309},
      {"refusing verdict while asking", Step::Asking, true, 1, 309},
      {"questions while confirming", Step::Confirming, false, 1, 311},
      {"refusal 309 while confirming", Step::Confirming, false, 0, 311},
      {"second verdict after done", Step::Done, true, 0, 0},
      {"questions while answering", Step::Answering, false, 1, 0},
      {"refusal 309 while answering", Step::Answering, false, 0, 0},
      {"verdict while answering", Step::Answering, true, 0, 0},
      {"verdict before any request", Step::Ready, true, 0, 0},
  };
  for (const OutOfTurnCase& c : cases) {
    SCOPED_TRACE(c.lpszName);
    Enter(c.eStep);
    const Bytes reply = Forged(c.bVerdict, c.ulResult);
    ASSERT_EQ(1, Factory()->FireReceive(reply.data(), int(reply.size())));
    EXPECT_TRUE(m_sink.Events.empty());
    EXPECT_TRUE(ClientCalls().empty());
    const std::string strIgnored = "[Trace]CAuthAccount, reply " + std::to_string(c.bVerdict ? 311 : 309) +
                                   " out of turn (awaited: " + std::to_string(c.nAwaited) +
                                   "), ignored! time : " + TimeTail(s_dwNow);
    EXPECT_EQ(
        (std::vector<std::string>{"[Trace]" + Cp936("收到包! time : ") + TimeTail(s_dwNow), strIgnored}),
        ComponentLines());
    // The overall limit still runs for a request under way, and only for one.
    s_dwNow += 60001;
    Factory()->Tick();
    if (c.nAwaited) {
      ASSERT_EQ(1u, m_sink.Events.size());
      EXPECT_EQ(AUTH_ERR_TIMEOUT, m_sink.Events[0].Error.dwCode);
    } else {
      EXPECT_TRUE(m_sink.Events.empty());
    }
    m_pAccount->Stop();
  }
}

// Forged replies around a whole verification: the in-turn replies still count, and the IDs
// of a 309 out of turn are not taken for the answers.
TEST_F(OutOfTurnTest, InTurnRepliesStillCountAfterForgedOnes) {
  Enter(Step::Asking);
  const Bytes verified = Forged(true, 0);
  ASSERT_EQ(1, Factory()->FireReceive(verified.data(), int(verified.size())));
  ReachAnswering();  // the questions in turn (IDs 0x1234 and 0x5678)
  QuestionBlock answers = {};
  ASSERT_EQ(1u, m_pAccount->VerifyAnswer(&answers));
  const Bytes questions = Forged(false, 1);
  ASSERT_EQ(1, Factory()->FireReceive(questions.data(), int(questions.size())));
  ReplyHead refused;
  refused.ulResult = 5;
  const Bytes verdict = Reply311(refused, {}, "no");
  ASSERT_EQ(1, Factory()->FireReceive(verdict.data(), int(verdict.size())));
  ASSERT_EQ(1, Factory()->FireReceive(verified.data(), int(verified.size())));

  ASSERT_EQ(2u, m_sink.Events.size());
  EXPECT_EQ("OnVerifyQuestion", m_sink.Events[0].strKind);
  ExpectError(m_sink.Events[1], AUTH_ERR_SERVER, 5, "no");
  ASSERT_EQ(1u, m_pAccount->VerifyAnswer(&answers));
  ASSERT_EQ(1, Factory()->FireConnectSuccess());
  ExpectSent310(Frame310(0x1234, 0x5678), 0, {});
}

// --- Re-entrant hosts ---

enum class Reaction { NewVerification, Stop, Release };

TEST_F(AuthAccountTest, HostMayActFromInsideEveryEvent) {
  MakeReady();
  // Each reaction from each kind of event: the component survives until the event returns,
  // is deleted exactly once, and a new verification from inside an event goes out.
  struct Step {
    const char* lpszName;
    const char* lpszEvent;
    std::function<void()> Drive;
  };
  ReplyHead accepted;
  accepted.ulResult = 0;
  const Bytes signatureReply = Reply311(accepted, {1, 2}, "");
  const Step steps[] = {
      {"questions", "OnVerifyQuestion", [&] { ReachAnswering(); }},
      {"server refusal", "OnAuthError",
       [&] {
         VerifyAndConnect();
         ReplyHead refused;
         refused.ulResult = 0;
         Bytes reply = Reply309(refused, "");
         Factory()->FireReceive(reply.data(), int(reply.size()));
       }},
      {"time-out", "OnAuthError",
       [&] {
         VerifyAndConnect();
         s_dwNow += 60001;
         Factory()->Tick();
       }},
      {"closed connection", "OnAuthError",
       [&] {
         VerifyAndConnect();
         Factory()->FireClose(0);
       }},
      {"signature", "OnAuthSignature",
       [&] {
         ReachAnswering();
         QuestionBlock answers = {};
         m_pAccount->VerifyAnswer(&answers);
         Factory()->FireReceive(signatureReply.data(), int(signatureReply.size()));
       }},
  };
  for (const Step& step : steps) {
    for (Reaction eReaction : {Reaction::NewVerification, Reaction::Stop, Reaction::Release}) {
      SCOPED_TRACE(std::string(step.lpszName) + " / " + std::to_string(int(eReaction)));
      if (!m_pAccount) {
        // Recreate the component for the next case, as the fixture does.
        IComponent* pComponent = FindCreator(MOSRI_ID_AUTH_ACCOUNT)();
        SetLiveComponent(pComponent, MOSRI_ID_AUTH_ACCOUNT, 0);
        m_pAccount = static_cast<IAuthAccount*>(pComponent);
        m_pAccount->Advise(static_cast<IAuthAccountEvents*>(&m_sink), 0);
        MakeReady();
      }
      m_sink.Events.clear();
      int nReactions = 0;
      DWORD dwReactionResult = 0;
      m_sink.OnEvent = [&](const Event& event) {
        if (event.strKind != step.lpszEvent || nReactions++) return;
        if (eReaction == Reaction::NewVerification) dwReactionResult = Verify();
        if (eReaction == Reaction::Stop) m_pAccount->Stop();
        if (eReaction == Reaction::Release) {
          ReleaseAccount();
          // Released, not yet deleted: still listed until the event returns.
          EXPECT_EQ(1, LiveComponentCount());
        }
      };
      Factory()->ClearCalls();
      step.Drive();
      m_sink.OnEvent = nullptr;
      ASSERT_EQ(1, nReactions);
      if (eReaction == Reaction::NewVerification) {
        EXPECT_EQ(1u, dwReactionResult);
        // The new request goes out on a fresh connection.
        ASSERT_EQ(1, Factory()->FireConnectSuccess());
        RequestFrame frame = Frame308();
        ExpectSent308(frame, Operation());
        m_pAccount->Stop();
        ASSERT_EQ(1u, m_pAccount->Initialize(nullptr));
      }
      if (eReaction == Reaction::Stop) {
        ASSERT_EQ(1u, m_pAccount->Initialize(nullptr));
      }
      if (eReaction == Reaction::Release) {
        EXPECT_EQ(0, LiveComponentCount());
        EXPECT_EQ(1u, TestFactoryJournal(Factory(), {"Release(1131,0)"}).size());
        EXPECT_EQ(0, Factory()->LiveComponentCount(MOSRI_ID_TCP_CLIENT));
        EXPECT_EQ(0, Factory()->LiveComponentCount(MOSRI_ID_TIMER));
      }
    }
  }
}

// A host that releases the component inside an event and then gets more events: none come,
// and a second Release inside the same event changes nothing.
TEST_F(AuthAccountTest, ReleaseTwiceInsideAnEventDeletesOnce) {
  MakeReady();
  VerifyAndConnect();
  m_sink.OnEvent = [&](const Event&) {
    IAuthAccount* pAccount = m_pAccount;
    ReleaseAccount();
    pAccount->Release(0);
  };
  ASSERT_EQ(1, Factory()->FireClose(0));
  EXPECT_EQ(1u, m_sink.Events.size());
  EXPECT_EQ(0, LiveComponentCount());
  EXPECT_EQ(1u, TestFactoryJournal(Factory(), {"Release(1131,0)"}).size());
}

// Calling the component after releasing it (here from inside the event, while it still
// exists) is misuse: a debug trap, no crash, and the deletion still happens once.
TEST_F(AuthAccountTest, CallAfterReleaseInsideAnEventTraps) {
  MakeReady();
  VerifyAndConnect();
  mosri_test::TrapCatcher traps;
  m_sink.OnEvent = [&](const Event&) {
    IAuthAccount* pAccount = m_pAccount;
    ReleaseAccount();
    pAccount->SetBusinessCode(1);
  };
  ASSERT_EQ(1, Factory()->FireClose(0));
  EXPECT_EQ(1, traps.Count());
  EXPECT_EQ(0, LiveComponentCount());
}

// With nothing to catch the trap (no debugger attached), it ends the process: exception
// 0x80000003 on Windows, SIGTRAP on Linux.
bool EndedByTheDebugTrap(int nStatus) {
#if defined(_WIN32)
  return static_cast<DWORD>(nStatus) == 0x80000003u;
#else
  return WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGTRAP;
#endif
}

class CallAfterReleaseDeathTest : public AuthAccountTest {
 protected:
  // The host releases the component in an event and then calls it.
  void ReleaseAndCallInAnEvent() {
#if !defined(_WIN32)
    const struct rlimit noCore = {0, 0};  // the trap's default action would dump core
    setrlimit(RLIMIT_CORE, &noCore);
#endif
    m_sink.OnEvent = [&](const Event&) {
      IAuthAccount* pAccount = m_pAccount;
      ReleaseAccount();
      QuestionBlock answers = {};
      pAccount->VerifyAnswer(&answers);
    };
    Factory()->FireClose(0);
    exit(0);
  }
};

TEST_F(CallAfterReleaseDeathTest, EndsTheProcessWithoutADebugger) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  MakeReady();
  ReachAnswering();
  EXPECT_EXIT(ReleaseAndCallInAnEvent(), EndedByTheDebugTrap, "");
}

}  // namespace
}  // namespace authtest
