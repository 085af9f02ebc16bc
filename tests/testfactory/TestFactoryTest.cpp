// The test factory as the other suites rely on it: the journal lines, the knobs, the event
// rounds with sinks that change the subscriptions or release the client, the timer ticks and
// the log file target.
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mosri/Cipher.h"
#include "mosri/Exports.h"
#include "mosri/Factory.h"
#include "mosri/Registry.h"
#include "mosri/TcpClient.h"
#include "mosri/Timer.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "testfactory/TestFactoryLibrary.h"

namespace {

using Lines = std::vector<std::string>;

// A script may replace itself, so it runs from a copy.
class Scripted {
 public:
  // Left empty, the sink only logs its events.
  std::function<void()> Script;

 protected:
  void RunScript() {
    // Assigning to Script destroys the callable it held, captures included; the local copy keeps
    // those captures alive until the call returns.
    std::function<void()> script = Script;
    if (script) script();
  }
};

// A TCP client sink that writes "<name>:<event>" to a shared log and then runs its script.
class ScriptedTcpSink : public ITcpClientSink, public Scripted {
 public:
  // The log is held by reference and must outlive the sink. Several sinks share one log, which is
  // how the tests see the order of calls across sinks.
  ScriptedTcpSink(const char* lpszName, Lines& log) : m_strName(lpszName), m_log(log) {}

  int GetVersion() override { return 1; }
  void OnConnectSuccess() override { Happened("connect"); }
  void OnClose(DWORD dwReason) override { Happened("close " + std::to_string(dwReason)); }
  void OnError(DWORD dwError) override { Happened("error " + std::to_string(dwError)); }
  void OnReceive(const unsigned char* pData, int nLen) override {
    // The address is kept just to be compared with the sender's buffer; the bytes are copied now,
    // so no test reads through the pointer after the event.
    pReceived = pData;
    Received.assign(pData, pData + nLen);
    Happened("receive " + std::to_string(nLen));
  }

  const unsigned char* pReceived = nullptr;
  std::vector<unsigned char> Received;

 private:
  // Logs first, so the event is on record before the script changes subscriptions or releases the
  // client.
  void Happened(const std::string& strEvent) {
    m_log.push_back(m_strName + ":" + strEvent);
    RunScript();
  }
  std::string m_strName;
  Lines& m_log;
};

// A timer sink that writes "<name>:<value>" to a shared log and then runs its script.
class ScriptedTimerSink : public ITimerSink, public Scripted {
 public:
  ScriptedTimerSink(const char* lpszName, Lines& log) : m_strName(lpszName), m_log(log) {}

  int GetVersion() override { return 1; }
  void OnTimer(DWORD dwValue) override {
    m_log.push_back(m_strName + ":" + std::to_string(dwValue));
    RunScript();
  }

 private:
  std::string m_strName;
  Lines& m_log;
};

// Loads the library for one test, gets the factory through the export and checks at the end that
// no component is left. The library is a member, so it is unloaded only after the destructor body
// has asked the control for its count, and the sinks local to a test are gone by then.
class TestFactoryTest : public ::testing::Test {
 protected:
  TestFactoryTest() {
    if (Control() == nullptr) {
      ADD_FAILURE() << "the test factory cannot be loaded from " << mosri_test::TestFactoryPath();
      return;
    }
    m_pfnCreateComponent = reinterpret_cast<PFN_CreateComponent>(
        reinterpret_cast<void (*)(void)>(GetProcAddress(m_library.Handle(), "CreateComponent")));
    m_pFactory = static_cast<ComponentFactory*>(m_pfnCreateComponent(MOSRI_ID_FACTORY, 0));
    // Drops the line left by the CreateComponent call above, so a test can compare the whole
    // journal with its own calls.
    Control()->ClearCalls();
  }
  ~TestFactoryTest() override {
    // Whatever a test made it also released: nothing is left for the next one.
    if (Control() != nullptr) {
      EXPECT_EQ(0, Control()->LiveComponentCount(0));
    }
  }

  ITestFactoryControl* Control() const { return m_library.Control(); }
  template <class TInterface>
  TInterface* Make(int nComponentId) {
    // Nothing checks that TInterface fits the ID, so the caller must pair them correctly. The null
    // path shows up as "(null)" in the CreateInstance line.
    return static_cast<TInterface*>(m_pFactory->CreateInstance(nComponentId, nullptr));
  }
  Lines Calls() const { return TestFactoryJournal(Control()); }

  mosri_test::TestFactoryLibrary m_library;
  PFN_CreateComponent m_pfnCreateComponent = nullptr;
  ComponentFactory* m_pFactory = nullptr;
  Lines m_events;
};

// GetModuleHandleA finds a module that is already loaded and adds no reference, so its result
// needs no FreeLibrary.
TEST_F(TestFactoryTest, LoadsFromTheTestFolderBesideTheExecutable) {
  EXPECT_EQ(mosri_test::ExeDirectory() + "\\testfactory\\MosFact.dll", mosri_test::TestFactoryPath());
  ASSERT_NE(nullptr, m_library.Handle());
  // Found under the framework library's name, as the module looks for it.
  EXPECT_EQ(m_library.Handle(), GetModuleHandleA("MosFact.dll"));
}

TEST_F(TestFactoryTest, ExportHandsOutTheOneFactoryObject) {
  EXPECT_EQ(m_pFactory, m_pfnCreateComponent(MOSRI_ID_FACTORY, 0));
  // The export gives null even for an ID that CreateInstance can make; the 5 appears as the
  // creator in the journal line.
  EXPECT_EQ(nullptr, m_pfnCreateComponent(MOSRI_ID_TCP_CLIENT, 5));
  EXPECT_EQ(m_pFactory, m_pFactory->CreateInstance(MOSRI_ID_FACTORY, "C:\\Game\\Mosri.ini"));
  // Neither way of releasing the factory object ends it.
  m_pFactory->Release(0);
  // The factory object answers 1 and is journalled under its ID, not as "unknown", although it is
  // not counted among the live components.
  EXPECT_EQ(1, m_pFactory->ReleaseInstance(m_pFactory));
  EXPECT_EQ(MOSRI_ID_FACTORY, m_pFactory->GetComponentID());
  EXPECT_EQ(0, Control()->LiveComponentCount(0));
  // The call that gives null is journalled as well: it is the last of the seven lines expected
  // below.
  Control()->SetFactoryExportNull(1);
  EXPECT_EQ(nullptr, m_pfnCreateComponent(MOSRI_ID_FACTORY, 0));
  EXPECT_EQ(
      (Lines{"CreateComponent(361,0)", "CreateComponent(1131,5)", "CreateInstance(361,C:\\Game\\Mosri.ini)",
             "Release(361,0)", "ReleaseInstance(361)", "GetComponentID(361)", "CreateComponent(361,0)"}),
      Calls());
}

TEST_F(TestFactoryTest, MakesEachServiceComponentUnlessRefused) {
  for (int nId : {MOSRI_ID_TCP_CLIENT, MOSRI_ID_TIMER, MOSRI_ID_REQUEST_CIPHER, MOSRI_ID_REPLY_CIPHER,
                  MOSRI_ID_ROOT_PATH}) {
    SCOPED_TRACE(nId);
    IComponent* pComponent = Make<IComponent>(nId);
    ASSERT_NE(nullptr, pComponent);
    EXPECT_EQ(nId, pComponent->GetComponentID());
    EXPECT_EQ(1, pComponent->GetVersion());
    // Both counts are 1 in every pass because the pass before released both of its components.
    EXPECT_EQ(1, Control()->LiveComponentCount(nId));
    EXPECT_EQ(1, Control()->LiveComponentCount(0));

    Control()->RefuseComponent(nId, 1);
    // Refusing an ID stops new components but leaves the existing one alive: the count goes from 1
    // to 2 once the ID is allowed again, with nothing added by the refused call.
    EXPECT_EQ(nullptr, Make<IComponent>(nId));
    Control()->RefuseComponent(nId, 0);
    IComponent* pSecond = Make<IComponent>(nId);
    ASSERT_NE(nullptr, pSecond);
    EXPECT_EQ(2, Control()->LiveComponentCount(nId));

    // One component goes through the factory and the other through its own Release, and both must
    // leave the live list.
    EXPECT_EQ(1, m_pFactory->ReleaseInstance(pComponent));
    pSecond->Release(0);
    EXPECT_EQ(0, Control()->LiveComponentCount(nId));
  }
  // 0 means every ID when counting but names no component here; 1250 is an ID that registers a
  // log, not one the factory makes.
  for (int nId : {0, -1, 1250, 360}) EXPECT_EQ(nullptr, Make<IComponent>(nId)) << nId;
}

TEST_F(TestFactoryTest, ReleaseInstanceAnswersAsScripted) {
  IComponent* pTimer = Make<IComponent>(MOSRI_ID_TIMER);
  Control()->SetReleaseInstanceResult(0);
  EXPECT_EQ(0, m_pFactory->ReleaseInstance(pTimer));
  EXPECT_EQ(1, Control()->LiveComponentCount(MOSRI_ID_TIMER));  // left alone
  Control()->SetReleaseInstanceResult(1);
  EXPECT_EQ(1, m_pFactory->ReleaseInstance(pTimer));
  EXPECT_EQ(0, Control()->LiveComponentCount(MOSRI_ID_TIMER));

  // Pointers the factory did not make (or no longer holds) are refused.
  ScriptedTcpSink stranger("x", m_events);
  // The sink is no IComponent, so this holds only while ReleaseInstance looks the address up
  // without calling through it.
  EXPECT_EQ(0, m_pFactory->ReleaseInstance(reinterpret_cast<IComponent*>(&stranger)));
  EXPECT_EQ(0, m_pFactory->ReleaseInstance(nullptr));
  // The filter leaves out the CreateInstance line. The first two lines look alike because the
  // scripted result is not journalled.
  EXPECT_EQ((Lines{"ReleaseInstance(50)", "ReleaseInstance(50)", "ReleaseInstance(unknown)",
                   "ReleaseInstance(unknown)"}),
            TestFactoryJournal(Control(), {"ReleaseInstance"}));
}

// One call of every operation of every component, and the line each leaves.
TEST_F(TestFactoryTest, JournalsEveryOperation) {
  ITcpClient* pClient = Make<ITcpClient>(MOSRI_ID_TCP_CLIENT);
  ITimer* pTimer = static_cast<ITimer*>(m_pFactory->CreateInstance(MOSRI_ID_TIMER, "C:\\x\\Mosri.ini"));
  ICipher* pSeal = Make<ICipher>(MOSRI_ID_REQUEST_CIPHER);
  ICipher* pOpen = Make<ICipher>(MOSRI_ID_REPLY_CIPHER);
  IRegistry* pStore = Make<IRegistry>(MOSRI_ID_ROOT_PATH);
  ASSERT_TRUE(pClient && pTimer && pSeal && pOpen && pStore);
  ScriptedTcpSink sink("a", m_events);
  ScriptedTimerSink tick("t", m_events);

  pClient->GetComponentID();
  pClient->GetVersion();
  pClient->SetAutoFree(0);
  pClient->GetAutoFree();
  pClient->Reserved1();
  pClient->Reserved2();
  pClient->Reserved3();
  // Advise takes a void*, so the cast picks the sink interface explicitly. Unadvise must get the
  // same address to find the subscription.
  pClient->Advise(static_cast<ITcpClientSink*>(&sink), 7);
  pClient->Unadvise(static_cast<ITcpClientSink*>(&sink));
  pClient->LoadServerList("C:\\Game\\config\\OndiSvrs.xml", "AuthServer");
  // Null texts must be shown as "(null)", since printing a null pointer as text is undefined.
  pClient->LoadServerList(nullptr, nullptr);
  pClient->Reserved4();
  pClient->Reserved5();
  pClient->Reserved6();
  pClient->Reserved7();
  TcpClientConfig config = {};
  // SetConfig journals the first DWORD of the block, which is this size: the expected line reads
  // SetConfig(828).
  config.dwSize = MOSRI_TCP_CONFIG_SIZE;
  pClient->SetConfig(&config);
  pClient->SetConfig(nullptr);
  pClient->SetOptionA(1);
  pClient->SetOptionB(1);
  pClient->SetOptionC(1048576, 2, 0);
  pClient->Activate();
  pClient->Connect();
  pClient->Close();
  pClient->Reconnect();
  pClient->Send("abc", 3);

  // The period and the value are journalled, while the two reserved arguments and the sink are
  // not.
  pTimer->StartTicking(1000, &tick, 0, 0, 0);
  pTimer->StopTicking();

  unsigned char out[8];
  pSeal->GetOutputSize(reinterpret_cast<const unsigned char*>("12345"), 5, "Hex:00");
  // The line shows the input length 5, the output capacity 8 and the null key, but not the data.
  pOpen->Transform(reinterpret_cast<const unsigned char*>("12345"), 5, out, sizeof out, nullptr);

  // OpenKey's scripted result is 0 by default, so dwKey stays 0 and both queries below are
  // journalled with key 0.
  DWORD dwKey = 0;
  int nType = 1;
  char szRoot[260] = {};
  int nSize = sizeof szRoot;
  pStore->Reserved4();
  pStore->Reserved5();
  pStore->Reserved6();
  pStore->OpenKey(MOSRI_REGISTRY_ROOT, "mosri_rootpath", 1, MOSRI_REGISTRY_ROOT, &dwKey);
  pStore->Reserved7();
  pStore->Reserved8();
  pStore->QueryValue(dwKey, "mosri_rootpath_data", &nType, szRoot, &nSize);
  // Each null pointer is journalled as "(null)", and QueryValue gives 0 for the null size without
  // touching the buffer.
  pStore->QueryValue(dwKey, nullptr, nullptr, szRoot, nullptr);

  DWORD dwDebug = 0, dwFile = 0;
  LogTarget* pTarget = nullptr;
  // The empty name leaves nothing before the comma, so the line is RegisterLog(,1250).
  m_pFactory->RegisterLog("", MOSRI_ID_AUTH_ACCOUNT, &dwDebug, &dwFile, &pTarget);
  m_pFactory->RunEvents(10);
  // The factory's own reserved operations are journalled without an ID. Reserved1, which it shares
  // with the components, does carry one: Reserved1(361).
  m_pFactory->Reserved4();
  m_pFactory->Reserved5();
  // Only the address of this local is used, as a handle value that LastNotifiedModule must give
  // back unchanged.
  int nModuleMark = 0;
  m_pFactory->NotifyModuleCanUnload(reinterpret_cast<HMODULE>(&nModuleMark));
  m_pFactory->Reserved6();
  m_pFactory->Reserved7();
  m_pFactory->Reserved8();
  m_pFactory->SetAutoFree(1);
  m_pFactory->Reserved1();
  m_pFactory->Advise(nullptr, 3);
  m_pFactory->Unadvise(nullptr);
  // Leaves ReleaseInstance(50) and no Release(50,...) line, so the factory does not end a
  // component through the journalled Release.
  m_pFactory->ReleaseInstance(pTimer);
  pClient->Release(0);
  pSeal->Release(1);
  pOpen->Release(0);
  pStore->Release(0);

  EXPECT_EQ(reinterpret_cast<void*>(&nModuleMark), Control()->LastNotifiedModule());
  // The whole journal is compared, so adding, dropping or reordering a call above means changing
  // this list in the same place.
  const Lines expected = {"CreateInstance(1131,(null))",
                          "CreateInstance(50,C:\\x\\Mosri.ini)",
                          "CreateInstance(1046,(null))",
                          "CreateInstance(1054,(null))",
                          "CreateInstance(991,(null))",
                          "GetComponentID(1131)",
                          "GetVersion(1131)",
                          "SetAutoFree(1131,0)",
                          "GetAutoFree(1131)",
                          "Reserved1(1131)",
                          "Reserved2(1131)",
                          "Reserved3(1131)",
                          "Advise(1131,7)",
                          "Unadvise(1131)",
                          "LoadServerList(C:\\Game\\config\\OndiSvrs.xml,AuthServer)",
                          "LoadServerList((null),(null))",
                          "Reserved4(1131)",
                          "Reserved5(1131)",
                          "Reserved6(1131)",
                          "Reserved7(1131)",
                          "SetConfig(828)",
                          "SetConfig((null))",
                          "SetOptionA(1)",
                          "SetOptionB(1)",
                          "SetOptionC(1048576,2,0)",
                          "Activate",
                          "Connect",
                          "Close",
                          "Reconnect",
                          "Send(3)",
                          "StartTicking(1000,0)",
                          "StopTicking",
                          "GetOutputSize(1046,5,Hex:00)",
                          "Transform(1054,5,8,(null))",
                          "Reserved4(991)",
                          "Reserved5(991)",
                          "Reserved6(991)",
                          "OpenKey(0x3FFFFFF4,mosri_rootpath,1,0x3FFFFFF4)",
                          "Reserved7(991)",
                          "Reserved8(991)",
                          "QueryValue(0,mosri_rootpath_data,1,260)",
                          "QueryValue(0,(null),(null),(null))",
                          "RegisterLog(,1250)",
                          "RunEvents(10)",
                          "Reserved4",
                          "Reserved5",
                          "NotifyModuleCanUnload",
                          "Reserved6",
                          "Reserved7",
                          "Reserved8",
                          "SetAutoFree(361,1)",
                          "Reserved1(361)",
                          "Advise(361,3)",
                          "Unadvise(361)",
                          "ReleaseInstance(50)",
                          "Release(1131,0)",
                          "Release(1046,1)",
                          "Release(1054,0)",
                          "Release(991,0)"};
  EXPECT_EQ(expected, Calls());
  ASSERT_EQ(int(expected.size()), Control()->CallCount());
  // The valid indexes run from 0 to CallCount() - 1, so these are the nearest ones outside at both
  // ends.
  EXPECT_EQ(nullptr, Control()->Call(-1));
  EXPECT_EQ(nullptr, Control()->Call(Control()->CallCount()));
  // Lines handed out stay put while the journal grows.
  const char* lpszFirst = Control()->Call(0);
  // A hundred more lines would be enough to make a vector of strings move its elements and leave
  // lpszFirst dangling; the deque keeps them in place.
  for (int i = 0; i < 100; ++i) m_pFactory->RunEvents(i);
  EXPECT_STREQ("CreateInstance(1131,(null))", lpszFirst);
  Control()->ClearCalls();
  EXPECT_EQ(0, Control()->CallCount());
}

TEST_F(TestFactoryTest, TcpClientAnswersAsScriptedAndKeepsCopiesOfSends) {
  ITcpClient* pClient = Make<ITcpClient>(MOSRI_ID_TCP_CLIENT);
  ASSERT_NE(nullptr, pClient);
  // Pairs a knob with the operation it governs, so that all four go through the same checks.
  struct Case {
    const char* lpszName;
    std::function<void(int)> Script;
    std::function<int()> Call;
  };
  const std::vector<Case> cases = {
      {"LoadServerList", [&](int n) { Control()->SetLoadServerListResult(n); },
       [&] { return pClient->LoadServerList("a.xml", "AuthServer"); }},
      {"Connect", [&](int n) { Control()->SetConnectResult(n); }, [&] { return pClient->Connect(); }},
      {"Reconnect", [&](int n) { Control()->SetReconnectResult(n); }, [&] { return pClient->Reconnect(); }},
      {"Send", [&](int n) { Control()->SetSendResult(n); }, [&] { return pClient->Send("x", 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszName);
    // The steps are the default 1, then 0, then 5; the 5 shows that the scripted number itself
    // comes back and is not reduced to 1.
    EXPECT_EQ(1, c.Call());
    c.Script(0);
    EXPECT_EQ(0, c.Call());
    c.Script(5);
    EXPECT_EQ(5, c.Call());
  }

  // The loop sent three packets and left Send's result at 5. Reset clears both, so the counts
  // below start at 0 and Send answers 1 again.
  Control()->Reset();
  unsigned char packet[4] = {0x00, 0x04, 0xAB, 0xCD};
  EXPECT_EQ(1, pClient->Send(packet, sizeof packet));
  packet[2] = 0;  // the factory kept its own copy
  // An empty packet is kept, with length 0 and a pointer that is not null, so it can be told from
  // an index outside the range.
  EXPECT_EQ(1, pClient->Send(packet, 0));
  // Answers 0 although the scripted result is 1, and keeps no packet: three Send lines are
  // journalled but two packets counted.
  EXPECT_EQ(0, pClient->Send(nullptr, 2));  // nothing to copy
  ASSERT_EQ(2, Control()->SentCount());
  EXPECT_EQ(4, Control()->SentLength(0));
  EXPECT_EQ(0, memcmp("\x00\x04\xAB\xCD", Control()->SentBytes(0), 4));
  EXPECT_EQ(0, Control()->SentLength(1));
  EXPECT_NE(nullptr, Control()->SentBytes(1));
  EXPECT_EQ(-1, Control()->SentLength(2));
  EXPECT_EQ(nullptr, Control()->SentBytes(-1));
  EXPECT_EQ((Lines{"Send(4)", "Send(0)", "Send(2)"}), Calls());
  pClient->Release(0);
}

TEST_F(TestFactoryTest, RoundCallsOnlySinksSubscribedWhenItBegins) {
  ITcpClient* pClient = Make<ITcpClient>(MOSRI_ID_TCP_CLIENT);
  ASSERT_NE(nullptr, pClient);
  ScriptedTcpSink a("a", m_events), b("b", m_events), c("c", m_events), d("d", m_events);
  // The loop variable has the interface type, so Advise receives the same address that the casts
  // below give to Unadvise.
  for (ITcpClientSink* pSink : {&a, &b, &c}) pClient->Advise(pSink, 0);
  EXPECT_EQ(3, Control()->TcpSinkCount());
  a.Script = [&] {
    // Clears itself so that the second round changes no subscriptions; the copy made by RunScript
    // keeps the captures usable for the lines that follow.
    a.Script = nullptr;
    // Unadvise gives 1 for a sink it removed; the same call after the second round gives 0, as b
    // is no longer subscribed.
    EXPECT_EQ(1u, pClient->Unadvise(static_cast<ITcpClientSink*>(&b)));
    pClient->Advise(static_cast<ITcpClientSink*>(&d), 0);
  };
  // The round begins with a, b and c. While a is being called, b leaves and d joins, so only a and
  // c count.
  EXPECT_EQ(2, Control()->FireConnectSuccess());
  EXPECT_EQ((Lines{"a:connect", "c:connect"}), m_events);

  m_events.clear();
  // Now d takes part, after c, because new sinks are added at the end.
  EXPECT_EQ(3, Control()->FireError(9));
  EXPECT_EQ((Lines{"a:error 9", "c:error 9", "d:error 9"}), m_events);
  EXPECT_EQ(0u, pClient->Unadvise(static_cast<ITcpClientSink*>(&b)));
  pClient->Release(0);
}

TEST_F(TestFactoryTest, SinkMayReleaseTheClientInsideItsEvent) {
  using Release = std::function<void(ComponentFactory*, ITcpClient*)>;
  // Both ways are tried because the client has to survive long enough for its own round to finish,
  // whichever path releases it.
  const std::vector<std::pair<const char*, Release>> ways = {
      {"Release", [](ComponentFactory*, ITcpClient* pClient) { pClient->Release(0); }},
      {"ReleaseInstance",
       [](ComponentFactory* pFactory, ITcpClient* pClient) { pFactory->ReleaseInstance(pClient); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.first);
    m_events.clear();
    ITcpClient* pClient = Make<ITcpClient>(MOSRI_ID_TCP_CLIENT);
    ASSERT_NE(nullptr, pClient);
    ScriptedTcpSink a("a", m_events), b("b", m_events);
    pClient->Advise(static_cast<ITcpClientSink*>(&a), 0);
    pClient->Advise(static_cast<ITcpClientSink*>(&b), 0);
    // a unsubscribes itself, then releases the client: the round ends there.
    a.Script = [&] {
      pClient->Unadvise(static_cast<ITcpClientSink*>(&a));
      way.second(m_pFactory, pClient);
      // The client is off the live list at once, while the round that called this script is still
      // running.
      EXPECT_EQ(0, Control()->LiveComponentCount(MOSRI_ID_TCP_CLIENT));
    };
    // Only a is counted: b is still subscribed when the client goes, but its turn never comes.
    EXPECT_EQ(1, Control()->FireClose(3));
    EXPECT_EQ((Lines{"a:close 3"}), m_events);
    // With no client live the answer is -1, not the 0 that a client without sinks gives.
    EXPECT_EQ(-1, Control()->FireClose(3));
    EXPECT_EQ(-1, Control()->TcpSinkCount());
  }
}

TEST_F(TestFactoryTest, EventsGoToTheClientMadeLast) {
  EXPECT_EQ(-1, Control()->FireConnectSuccess());
  EXPECT_EQ(-1, Control()->FireReceive(reinterpret_cast<const unsigned char*>("ab"), 2));
  ITcpClient* pFirst = Make<ITcpClient>(MOSRI_ID_TCP_CLIENT);
  ScriptedTcpSink a("a", m_events);
  pFirst->Advise(static_cast<ITcpClientSink*>(&a), 0);
  ITcpClient* pSecond = Make<ITcpClient>(MOSRI_ID_TCP_CLIENT);
  ASSERT_TRUE(pFirst && pSecond);
  // The second client is now the current one and has no sinks; a stays subscribed on the first and
  // is not called.
  EXPECT_EQ(0, Control()->TcpSinkCount());
  EXPECT_EQ(0, Control()->FireConnectSuccess());
  // Makes the first client the last live one again, with its subscription intact.
  pSecond->Release(0);
  EXPECT_EQ(1, Control()->TcpSinkCount());

  // The packet reaches the sink as a copy of exactly the given bytes.
  const unsigned char packet[5] = {0x00, 0x05, 0x01, 0x35, 0xFF};
  EXPECT_EQ(1, Control()->FireReceive(packet, sizeof packet));
  // A different address shows that the sink did not get the caller's own buffer.
  EXPECT_NE(packet, a.pReceived);
  EXPECT_EQ(std::vector<unsigned char>(packet, packet + 5), a.Received);
  // A packet of no bytes is still an event. Null data with a length of 4, or a length of -1, calls
  // no sink and gives 0, not -1, since a client is live.
  EXPECT_EQ(1, Control()->FireReceive(packet, 0));
  EXPECT_EQ(0, Control()->FireReceive(nullptr, 4));
  EXPECT_EQ(0, Control()->FireReceive(packet, -1));
  EXPECT_EQ((Lines{"a:receive 5", "a:receive 0"}), m_events);
  pFirst->Release(0);
}

TEST_F(TestFactoryTest, TickDrivesTimersStartedWhenTheRoundBegins) {
  ITimer* pFirst = Make<ITimer>(MOSRI_ID_TIMER);
  ITimer* pSecond = Make<ITimer>(MOSRI_ID_TIMER);
  ITimer* pIdle = Make<ITimer>(MOSRI_ID_TIMER);
  ASSERT_TRUE(pFirst && pSecond && pIdle);
  ScriptedTimerSink one("one", m_events), two("two", m_events), three("three", m_events);
  // Three timers are live, but none has been started.
  EXPECT_EQ(0, Control()->Tick());
  EXPECT_EQ(1, pFirst->StartTicking(1000, &one, 5, 0, 0));
  EXPECT_EQ(1, pSecond->StartTicking(1000, &two, 6, 0, 0));
  EXPECT_EQ(2, Control()->Tick());
  EXPECT_EQ((Lines{"one:5", "two:6"}), m_events);

  // During one round: the first timer's sink stops the second and starts the idle one; the
  // second's sink would release itself.
  m_events.clear();
  one.Script = [&] {
    one.Script = nullptr;
    // The second timer loses its turn in this round, and the idle one is armed too late to join
    // it, so the round counts a single tick.
    pSecond->StopTicking();
    pIdle->StartTicking(1000, &three, 7, 0, 0);
  };
  EXPECT_EQ(1, Control()->Tick());
  EXPECT_EQ((Lines{"one:5"}), m_events);

  m_events.clear();
  // Timers tick in the order they were made, not started: this one is restarted after the idle one
  // was armed, yet "two:8" comes before "three:7".
  pSecond->StartTicking(500, &two, 8, 0, 0);
  two.Script = [&] { pSecond->Release(0); };
  // The first timer has already ticked when the third one's sink releases it, so all three count
  // and only pIdle stays live.
  three.Script = [&] { pFirst->Release(0); };
  EXPECT_EQ(3, Control()->Tick());
  EXPECT_EQ((Lines{"one:5", "two:8", "three:7"}), m_events);
  EXPECT_EQ(1, Control()->LiveComponentCount(MOSRI_ID_TIMER));

  // A released timer is no longer ticked, even within the round that released it.
  m_events.clear();
  ITimer* pLast = Make<ITimer>(MOSRI_ID_TIMER);
  ScriptedTimerSink four("four", m_events);
  pLast->StartTicking(1000, &four, 9, 0, 0);
  // Replaces the script that released pFirst, which is gone by now. pLast was made after pIdle, so
  // it is released before its turn and "four" never logs.
  three.Script = [&] { pLast->Release(0); };
  EXPECT_EQ(1, Control()->Tick());
  EXPECT_EQ((Lines{"three:7"}), m_events);
  pIdle->Release(0);
}

TEST_F(TestFactoryTest, CiphersCopyUnlessTheSizeIsScripted) {
  ICipher* pSeal = Make<ICipher>(MOSRI_ID_REQUEST_CIPHER);
  ICipher* pOpen = Make<ICipher>(MOSRI_ID_REPLY_CIPHER);
  ASSERT_TRUE(pSeal && pOpen);
  const unsigned char in[5] = {1, 2, 3, 4, 5};
  for (ICipher* pCipher : {pSeal, pOpen}) {
    EXPECT_EQ(5, pCipher->GetOutputSize(in, 5, "k"));
    unsigned char out[8];
    // The 0xEE fill shows which bytes Transform writes: with room for 8 it copies 5 and zeroes 3,
    // and with room for 3 it leaves out[3] alone.
    memset(out, 0xEE, sizeof out);
    // The result is the number of bytes copied, 5, not the 8 bytes written.
    EXPECT_EQ(5, pCipher->Transform(in, 5, out, 8, "k"));
    EXPECT_EQ(0, memcmp("\x01\x02\x03\x04\x05\x00\x00\x00", out, 8));
    memset(out, 0xEE, sizeof out);
    EXPECT_EQ(3, pCipher->Transform(in, 5, out, 3, "k"));  // cut to the output
    EXPECT_EQ(0, memcmp("\x01\x02\x03\xEE", out, 4));
  }
  // The size is scripted per cipher: the reply cipher answers 0 while the request cipher still
  // answers 5.
  Control()->SetCipherOutputSize(MOSRI_ID_REPLY_CIPHER, 0);
  EXPECT_EQ(0, pOpen->GetOutputSize(in, 5, "k"));
  EXPECT_EQ(5, pSeal->GetOutputSize(in, 5, "k"));
  // The scripted 33 is given for an input of 5 bytes, so the input length plays no part.
  Control()->SetCipherOutputSize(MOSRI_ID_REQUEST_CIPHER, 33);
  EXPECT_EQ(33, pSeal->GetOutputSize(in, 5, "k"));
  Control()->Reset();
  EXPECT_EQ(5, pOpen->GetOutputSize(in, 5, "k"));
  pSeal->Release(0);
  pOpen->Release(0);
}

TEST_F(TestFactoryTest, RootPathStoreAnswersAsScripted) {
  struct Case {
    int nOpenKey, nQueryValue;
    const char* lpszRoot;
    int nBufferSize;
    int nExpectOpen, nExpectQuery;
    // Null means that the text is not compared, only that it ends within the given size.
    const char* lpszExpectBuffer;
  };
  // Longer than the 260-byte buffer, so 259 characters and the terminator are written. The string
  // must outlive the cases, which hold its c_str().
  const std::string strLong(300, 'r');
  const Case cases[] = {
      {0, 0, "", 260, 0, 0, ""},  // the defaults: no root path
      {1, 1, "C:\\Game", 260, 1, 1, "C:\\Game"},
      {1, 0, "C:\\Game", 260, 1, 0, ""},
      {1, 1, "C:\\Game", 7, 1, 0, "C:\\Gam"},   // cut to the buffer, and a failure
      {1, 1, "C:\\Game", 8, 1, 1, "C:\\Game"},  // exactly fits
      {1, 1, strLong.c_str(), 260, 1, 0, nullptr},
  };
  IRegistry* pStore = Make<IRegistry>(MOSRI_ID_ROOT_PATH);
  ASSERT_NE(nullptr, pStore);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszRoot);
    // The first case sets nothing and so tests the defaults. It has to stay first, because the
    // later cases script the store and nothing resets it between them.
    if (c.nOpenKey || c.nQueryValue) Control()->SetRegistry(c.nOpenKey, c.nQueryValue, c.lpszRoot);
    DWORD dwKey = 0;
    EXPECT_EQ(c.nExpectOpen,
              pStore->OpenKey(MOSRI_REGISTRY_ROOT, "mosri_rootpath", 1, MOSRI_REGISTRY_ROOT, &dwKey));
    EXPECT_EQ(c.nExpectOpen != 0, dwKey != 0);
    int nType = 1;
    // Zeroed so that a query which writes nothing reads as the empty text expected in the cases
    // where its result is 0.
    char szRoot[260] = {};
    // This is the size claimed to QueryValue; the array itself has 260 bytes, so no case may claim
    // more.
    int nSize = c.nBufferSize;
    EXPECT_EQ(c.nExpectQuery, pStore->QueryValue(dwKey, "mosri_rootpath_data", &nType, szRoot, &nSize));
    if (c.lpszExpectBuffer != nullptr) {
      EXPECT_STREQ(c.lpszExpectBuffer, szRoot);
    }
    // Holds only if the terminator lies within the claimed size: for size 7 the cut text "C:\Gam"
    // has 6 characters.
    EXPECT_LT(strlen(szRoot), size_t(c.nBufferSize));
  }
  pStore->Release(0);
}

TEST_F(TestFactoryTest, RegisterLogHandsOutTheFlagsAndTheLogFile) {
  // Starts from 9 so that the zeros below show that RegisterLog wrote both words.
  DWORD dwDebug = 9, dwFile = 9;
  LogTarget* pTarget = nullptr;
  EXPECT_EQ(1, m_pFactory->RegisterLog("", 1250, &dwDebug, &dwFile, &pTarget));
  EXPECT_EQ(0u, dwDebug);
  EXPECT_EQ(0u, dwFile);
  EXPECT_EQ(nullptr, pTarget);  // no log file by default

  mosri_test::TempDir dir;
  // The old content is there to show that SetLogFile empties an existing file.
  const std::string strLog = dir.WriteText("mosri.log", "old content\n");
  ASSERT_EQ(1, Control()->SetLogFile(strLog.c_str(), 1));
  EXPECT_EQ("", mosri_test::ReadFile(strLog));  // emptied
  // The two words differ, 3 for both flags and 1 for the error flag alone, so handing them out in
  // the wrong order would be noticed.
  Control()->SetLogFlags(MOSRI_LOG_ERROR | MOSRI_LOG_TRACE, MOSRI_LOG_ERROR);
  EXPECT_EQ(1, m_pFactory->RegisterLog("", 1250, &dwDebug, &dwFile, &pTarget));
  EXPECT_EQ(3u, dwDebug);
  EXPECT_EQ(1u, dwFile);
  ASSERT_NE(nullptr, pTarget);
  ASSERT_NE(nullptr, pTarget->pLock);
  // The record gives out a bare handle and lock, so whoever writes must take the lock, move to the
  // end and write before letting go.
  EnterCriticalSection(pTarget->pLock);
  SetFilePointer(pTarget->hFile, 0, nullptr, FILE_END);
  DWORD nWritten = 0;
  EXPECT_TRUE(WriteFile(pTarget->hFile, "1\tline\n", 7, &nWritten, nullptr));
  LeaveCriticalSection(pTarget->pLock);
  // The file is read while the factory still has it open, which depends on the share mode it was
  // created with.
  EXPECT_EQ("1\tline\n", mosri_test::ReadFile(strLog));

  // A new file, without a lock: the same record, now pointing at the new file.
  LogTarget* pEarlier = pTarget;
  const std::string strOther = dir.File("other.log");
  ASSERT_EQ(1, Control()->SetLogFile(strOther.c_str(), 0));
  // Cleared so that the comparison with pEarlier shows the pointer was handed out again and not
  // merely left over.
  pTarget = nullptr;
  m_pFactory->RegisterLog("", 1250, &dwDebug, &dwFile, &pTarget);
  EXPECT_EQ(pEarlier, pTarget);
  EXPECT_EQ(nullptr, pTarget->pLock);
  EXPECT_TRUE(mosri_test::FileExists(strOther));

  // A file that cannot be created leaves no target, and so does Reset.
  EXPECT_EQ(0, Control()->SetLogFile(dir.File("missing\\folder\\x.log").c_str(), 1));
  // This pointer still held the record from the last call, so it is cleared before checking that
  // no target is handed out.
  pTarget = nullptr;
  m_pFactory->RegisterLog("", 1250, &dwDebug, &dwFile, &pTarget);
  EXPECT_EQ(nullptr, pTarget);
  // Sets a file again so that Reset has a target to drop; the flag words are still 3 and 1 from
  // above, and Reset must clear those too.
  ASSERT_EQ(1, Control()->SetLogFile(strLog.c_str(), 1));
  Control()->Reset();
  m_pFactory->RegisterLog("", 1250, &dwDebug, &dwFile, &pTarget);
  EXPECT_EQ(nullptr, pTarget);
  EXPECT_EQ(0u, dwDebug);
}

TEST_F(TestFactoryTest, ResetRestoresTheDefaultsAndKeepsLiveComponents) {
  ITcpClient* pClient = Make<ITcpClient>(MOSRI_ID_TCP_CLIENT);
  ITimer* pTimer = Make<ITimer>(MOSRI_ID_TIMER);
  ASSERT_TRUE(pClient && pTimer);
  ScriptedTcpSink sink("a", m_events);
  ScriptedTimerSink tick("t", m_events);
  pClient->Advise(static_cast<ITcpClientSink*>(&sink), 0);
  pTimer->StartTicking(1000, &tick, 4, 0, 0);
  pClient->Send("xy", 2);
  // The client's address serves as any handle value that is not null, so the null after Reset
  // shows that it was forgotten.
  m_pFactory->NotifyModuleCanUnload(reinterpret_cast<HMODULE>(pClient));
  // Each knob moved here is checked again after Reset through the operation it governs, for
  // example the refused timer through pAnother at the end.
  Control()->RefuseComponent(MOSRI_ID_TIMER, 1);
  Control()->SetFactoryExportNull(1);
  Control()->SetReleaseInstanceResult(0);
  Control()->SetConnectResult(0);
  Control()->SetRegistry(1, 1, "C:\\Game");
  Control()->SetJournal(0);
  // The count is taken with the journal already off, so the Send that follows must leave it
  // unchanged.
  const int nJournalled = Control()->CallCount();
  pClient->Send("z", 1);
  EXPECT_EQ(nJournalled, Control()->CallCount()) << "the journal is off";

  Control()->Reset();
  EXPECT_EQ(0, Control()->CallCount());
  EXPECT_EQ(0, Control()->SentCount());
  EXPECT_EQ(nullptr, Control()->LastNotifiedModule());
  EXPECT_EQ(m_pFactory, m_pfnCreateComponent(MOSRI_ID_FACTORY, 0));
  EXPECT_EQ(1, pClient->Connect());
  // The CreateComponent and Connect calls just above must have left lines.
  EXPECT_LT(0, Control()->CallCount()) << "Reset turns the journal on again";
  IRegistry* pStore = Make<IRegistry>(MOSRI_ID_ROOT_PATH);
  ASSERT_NE(nullptr, pStore);
  DWORD dwKey = 0;
  EXPECT_EQ(0, pStore->OpenKey(MOSRI_REGISTRY_ROOT, "mosri_rootpath", 1, MOSRI_REGISTRY_ROOT, &dwKey));
  pStore->Release(0);
  // The sink and the armed timer were set up before Reset, and both still answer: one sink called
  // and one tick, with the value 4 kept.
  EXPECT_EQ(1, Control()->FireConnectSuccess());
  EXPECT_EQ(1, Control()->Tick());
  EXPECT_EQ((Lines{"a:connect", "t:4"}), m_events);
  ITimer* pAnother = Make<ITimer>(MOSRI_ID_TIMER);
  ASSERT_NE(nullptr, pAnother);
  // With the result still scripted to 0 the timer would stay alive, and the fixture's closing
  // count would fail as well.
  EXPECT_EQ(1, m_pFactory->ReleaseInstance(pAnother));
  pTimer->Release(0);
  pClient->Release(0);
}

}  // namespace
