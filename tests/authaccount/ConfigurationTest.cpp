// The component before any request: identity, configuration operations, readiness, and the
// set-up of the TCP client and the timer by Initialize.
#include <string.h>

#include <string>

#include "AccountFixture.h"
#include "authaccount/AuthAccount.h"
#include "mosri/TcpClient.h"
#include "support/TempDir.h"

namespace authtest {
namespace {

const std::vector<std::string> kInitializeCalls = {
    "CreateInstance(50)",
    "StartTicking(1000,0)",
    "CreateInstance(1131)",
    "SetOptionA(1)",
    "SetOptionB(1)",
    "SetOptionC(1048576,2,0)",
    std::string("LoadServerList(") + kDefaultServerList + ",AuthServer)",
    "Activate",
    "Advise(1131,0)"};

std::string NotReadyLine() {
  return AuthAccountTest::ErrorLine(Cp936("组件初始化工作没有成功，不能执行登录操作！"));
}

TEST_F(AuthAccountTest, NewComponentIsComponent1250AndNotReady) {
  EXPECT_EQ(1250, m_pAccount->GetComponentID());
  ASSERT_EQ(1u, SetLogin(m_signature));
  EXPECT_EQ(0u, Verify());
  EXPECT_EQ(1, CountLines(NotReadyLine()));
  // Nothing was created or touched for the refused request.
  EXPECT_TRUE(ClientCalls().empty());
}

TEST_F(AuthAccountTest, InitializeConfiguresTheClientInOrder) {
  m_pAccount->SetBusinessCode(kBusinessCode);
  EXPECT_EQ(1u, m_pAccount->Initialize(nullptr));
  EXPECT_EQ(kInitializeCalls, ClientCalls());
  EXPECT_TRUE(m_debug.Contains(TraceLine("CAuthAccount::Initialize(), result = 1")));

  // With a configuration block, SetConfig comes first; the timer is not started again and
  // the first client is released before the new one is made.
  Factory()->ClearCalls();
  TcpClientConfig config = {};
  config.dwSize = MOSRI_TCP_CONFIG_SIZE;
  EXPECT_EQ(1u, m_pAccount->Initialize(&config));
  const std::vector<std::string> expected = {
      "Unadvise(1131)",
      "Close",
      "Advise(1131,0)",  // CloseConnection
      "Unadvise(1131)",
      "Close",
      "Advise(1131,0)",  // UninitHandler
      "Release(1131,0)",
      "CreateInstance(1131)",
      "SetConfig(828)",
      "SetOptionA(1)",
      "SetOptionB(1)",
      "SetOptionC(1048576,2,0)",
      std::string("LoadServerList(") + kDefaultServerList + ",AuthServer)",
      "Activate",
      "Advise(1131,0)"};
  EXPECT_EQ(expected, ClientCalls());
}

TEST_F(AuthAccountTest, FailedServerListLeavesTheComponentNotReady) {
  Factory()->SetLoadServerListResult(0);
  EXPECT_EQ(0u, m_pAccount->Initialize(nullptr));
  std::vector<std::string> expected(kInitializeCalls.begin(), kInitializeCalls.end() - 2);
  EXPECT_EQ(expected, ClientCalls());  // no Activate, no subscription
  EXPECT_TRUE(m_debug.Contains(TraceLine("CAuthAccount::Initialize(), result = 0")));
  ASSERT_EQ(1u, SetLogin(m_signature));
  EXPECT_EQ(0u, Verify());
  EXPECT_EQ(1, CountLines(NotReadyLine()));

  // A successful SetFreePath makes the component ready, but the handler has no set-up.
  mosri_test::TempDir dir;
  EXPECT_EQ(1u, m_pAccount->SetFreePath(dir.WriteText("servers.xml", "<Servers/>").c_str()));
  Factory()->ClearCalls();
  EXPECT_EQ(0u, Verify());
  EXPECT_EQ(1, CountLines(ErrorLine("TProtocalHandler::SendPackage Fail ! time : " + TimeTail(s_dwNow))));
  EXPECT_TRUE(TestFactoryJournal(Factory(), {"Connect", "Send("}).empty());
}

TEST_F(AuthAccountTest, InitializeWithoutATcpClientFails) {
  Factory()->RefuseComponent(MOSRI_ID_TCP_CLIENT, 1);
  EXPECT_EQ(0u, m_pAccount->Initialize(nullptr));
  EXPECT_TRUE(m_debug.Contains(TraceLine("CAuthAccount::Initialize(), result = 0")));
  Factory()->RefuseComponent(MOSRI_ID_TCP_CLIENT, 0);
  EXPECT_EQ(1u, m_pAccount->Initialize(nullptr));
}

// Without a timer no time limit could end a verification: not ready, and the next
// Initialize tries the timer again.
TEST_F(AuthAccountTest, InitializeWithoutATimerFailsAndRetries) {
  Factory()->RefuseComponent(MOSRI_ID_TIMER, 1);
  EXPECT_EQ(0u, m_pAccount->Initialize(nullptr));
  EXPECT_EQ(1,
            CountLines(ErrorLine("CAuthAccount::Initialize(), no timer component: time limits cannot run")));
  EXPECT_TRUE(m_debug.Contains(TraceLine("CAuthAccount::Initialize(), result = 0")));
  EXPECT_EQ(std::vector<std::string>{"CreateInstance(50)"}, ClientCalls());

  Factory()->RefuseComponent(MOSRI_ID_TIMER, 0);
  Factory()->ClearCalls();
  EXPECT_EQ(1u, m_pAccount->Initialize(nullptr));
  EXPECT_EQ(kInitializeCalls, ClientCalls());
}

TEST_F(AuthAccountTest, SetFreePathReportsWhetherTheFileExists) {
  mosri_test::TempDir dir;
  const std::string strExisting = dir.WriteText("servers.xml", "<Servers/>");
  const std::string strMissingLine = ErrorLine(Cp936("lpszFreePath 路径不存在！"));

  EXPECT_EQ(1u, m_pAccount->SetFreePath(strExisting.c_str()));
  m_pAccount->Initialize(nullptr);
  EXPECT_EQ("LoadServerList(" + strExisting + ",AuthServer)",
            TestFactoryJournal(Factory(), {"LoadServerList("}).front());

  // A relative name is looked for under the root path, and kept even though it is missing.
  Factory()->ClearCalls();
  EXPECT_EQ(0u, m_pAccount->SetFreePath("config\\other.xml"));
  EXPECT_EQ(1, CountLines(strMissingLine));
  m_pAccount->Initialize(nullptr);
  EXPECT_EQ(std::string("LoadServerList(") + kRootPath + "\\config\\other.xml,AuthServer)",
            TestFactoryJournal(Factory(), {"LoadServerList("}).front());

  // A null path and a path too long to store both leave the stored path alone and clear
  // the readiness.
  m_debug.Clear();
  ASSERT_EQ(1u, m_pAccount->SetFreePath(strExisting.c_str()));
  EXPECT_EQ(0u, m_pAccount->SetFreePath(nullptr));
  EXPECT_EQ(1, CountLines(ErrorLine(Cp936("lpszFreePath 为空，不合法参数"))));
  ASSERT_EQ(1u, m_pAccount->SetFreePath(strExisting.c_str()));
  const std::string strTooLong = "C:\\" + std::string(257, 'x');
  EXPECT_EQ(0u, m_pAccount->SetFreePath(strTooLong.c_str()));
  EXPECT_EQ(1, CountLines(strMissingLine));
  ASSERT_EQ(1u, SetLogin(m_signature));
  EXPECT_EQ(0u, Verify());  // not ready
  Factory()->ClearCalls();
  m_pAccount->Initialize(nullptr);
  EXPECT_EQ("LoadServerList(" + strExisting + ",AuthServer)",
            TestFactoryJournal(Factory(), {"LoadServerList("}).front());
}

TEST_F(AuthAccountTest, SetBusinessCodeAcceptsAnyValue) {
  m_pAccount->SetBusinessCode(0xFFFF);
  EXPECT_EQ(1, CountLines(TraceLine("CAuthAccount::SetBusinessCode, ushBusinessCode = 65535")));
  ASSERT_EQ(1u, m_pAccount->Initialize(nullptr));
  ASSERT_EQ(1u, SetLogin(m_signature));
  VerifyAndConnect();
  RequestFrame frame = Frame308();
  frame.ushBusinessCode = 0xFFFF;
  Bytes packet = TakeSent(frame);
  EXPECT_EQ(Request308(frame, Operation()), packet);
}

struct LoginCase {
  const char* lpszName;
  bool bNullKey;
  int nKeyLen;
  bool bNullSignature;
  int nSignatureLen;
  DWORD dwResult;
};

// Every rejected login leaves the stored one in place; the line shows the arguments passed.
TEST_F(AuthAccountTest, SetLoginInfoAcceptsOnlyWellFormedLogins) {
  const LoginCase cases[] = {
      {"longest signature", false, 16, false, 128, 1},
      {"shortest signature", false, 16, false, 1, 1},
      {"key of 15", false, 15, false, 16, 0},
      {"key of 17", false, 17, false, 16, 0},
      {"signature of 129", false, 16, false, 129, 0},
      {"empty signature", false, 16, false, 0, 0},
      {"negative signature", false, 16, false, -1, 0},
      {"null signature", false, 16, true, 16, 0},
      {"null key", true, 16, false, 16, 0},
  };
  MakeReady();
  unsigned char signature[129];
  memset(signature, 0x5C, sizeof signature);
  for (const LoginCase& c : cases) {
    SCOPED_TRACE(c.lpszName);
    ASSERT_EQ(1u, SetLogin(m_signature));
    m_debug.Clear();
    EXPECT_EQ(c.dwResult, m_pAccount->SetLoginInfo(4242, c.bNullKey ? nullptr : kLoginKey, c.nKeyLen,
                                                   c.bNullSignature ? nullptr : signature, c.nSignatureLen));
    EXPECT_EQ(1, CountLines(TraceLine(
                     "CAuthAccount::SetLoginInfo, uin = 4242, LoginKeyLen = " + std::to_string(c.nKeyLen) +
                     ", GameSignature = " + std::to_string(c.nSignatureLen) +
                     ", return : " + std::to_string(c.dwResult))));
    VerifyAndConnect();
    RequestFrame frame = Frame308();
    if (c.dwResult) {
      frame.dwUin = 4242;
      frame.GameSignature.assign(signature, signature + c.nSignatureLen);
    }
    Bytes packet = TakeSent(frame);
    VerifyFields fields = Operation();
    Bytes expected = Request308(frame, fields);
    EXPECT_EQ(expected, packet);
  }
}

struct HexCase {
  std::vector<unsigned char> Input;
  int nCapacity;
  int nResult;
  std::string strOutput;  // the buffer afterwards; "untouched" when refused
};

TEST(AuthAccountHexEncode, UpperCaseHighHalfFirstWithFourCharactersOfRoom) {
  const std::vector<unsigned char> sixteen(16, 0x3C);
  std::string strSixteen;
  for (int i = 0; i < 16; ++i) strSixteen += "3C";
  const HexCase cases[] = {
      {{0x00, 0x7F, 0xAB, 0xFF}, 16, 1, "007FABFF"},
      {sixteen, 64, 1, strSixteen},
      {sixteen, 63, 0, "untouched"},
  };
  for (const HexCase& c : cases) {
    std::vector<char> out(c.nCapacity, 'u');
    strcpy(out.data(), "untouched");
    EXPECT_EQ(c.nResult,
              CAuthAccount::HexEncode(c.Input.data(), int(c.Input.size()), out.data(), c.nCapacity));
    EXPECT_EQ(c.strOutput, std::string(out.data()));
    // The whole capacity is zero-filled behind the digits.
    for (int i = int(c.strOutput.size()) + 1; c.nResult && i < c.nCapacity; ++i) EXPECT_EQ(0, out[i]) << i;
  }
  char out[8] = "keep";
  EXPECT_EQ(0, CAuthAccount::HexEncode(nullptr, 1, out, sizeof out));
  EXPECT_EQ(0, CAuthAccount::HexEncode(sixteen.data(), 1, nullptr, 8));
  EXPECT_STREQ("keep", out);
}

// Stop abandons the verification without a word and needs a new Initialize.
TEST_F(AuthAccountTest, StopClosesQuietlyAndLeavesTheComponentNotReady) {
  MakeReady();
  VerifyAndConnect();
  Factory()->ClearCalls();
  m_debug.Clear();
  m_pAccount->Stop();
  EXPECT_EQ((std::vector<std::string>{"Unadvise(1131)", "Close", "Advise(1131,0)"}), ClientCalls());
  EXPECT_TRUE(ComponentLines().empty());
  EXPECT_TRUE(m_sink.Events.empty());
  // No time limit runs any more, and no request goes out.
  s_dwNow += 120000;
  EXPECT_EQ(1, Factory()->Tick());
  EXPECT_TRUE(m_sink.Events.empty());
  EXPECT_EQ(0u, Verify());
  EXPECT_EQ(1, CountLines(NotReadyLine()));
  ASSERT_EQ(1u, m_pAccount->Initialize(nullptr));
  EXPECT_EQ(1u, Verify());
}

// Uninitialize (the shutdown step of Release) undoes Initialize; the readiness stays, so a
// request passes the readiness test and is refused by the handler.
TEST_F(AuthAccountTest, UninitializeReleasesTheClientAndStopsTheTimer) {
  MakeReady();
  VerifyAndConnect();
  Factory()->ClearCalls();
  static_cast<CAuthAccount*>(m_pAccount)->Uninitialize();
  EXPECT_EQ((std::vector<std::string>{"Unadvise(1131)", "Close", "Advise(1131,0)", "Unadvise(1131)", "Close",
                                      "Advise(1131,0)", "StopTicking", "Close", "Release(1131,0)"}),
            ClientCalls());
  EXPECT_EQ(0, Factory()->LiveComponentCount(MOSRI_ID_TCP_CLIENT));
  m_debug.Clear();
  EXPECT_EQ(0u, Verify());
  EXPECT_EQ(0, CountLines(NotReadyLine()));
  EXPECT_EQ(1, CountLines(ErrorLine("TProtocalHandler::SendPackage Fail ! time : " + TimeTail(s_dwNow))));
  QuestionBlock answers = {};
  EXPECT_EQ(0u, m_pAccount->VerifyAnswer(&answers));
  EXPECT_TRUE(m_sink.Events.empty());
}

TEST_F(AuthAccountTest, VerifyAnswerWithoutAnswersClosesAndRefuses) {
  MakeReady();
  ReachAnswering();
  Factory()->ClearCalls();
  m_debug.Clear();
  EXPECT_EQ(0u, m_pAccount->VerifyAnswer(nullptr));
  EXPECT_EQ((std::vector<std::string>{"Unadvise(1131)", "Close", "Advise(1131,0)"}), ClientCalls());
  EXPECT_EQ((std::vector<std::string>{"[Trace]" + Cp936("开始验证答案, time ") + TimeTail(s_dwNow),
                                      "[Error]" + Cp936("组件初始化工作没有成功，不能执行登录操作！")}),
            ComponentLines());
}

}  // namespace
}  // namespace authtest
