// The TCP client against loopback servers: connecting with failover, framing, limits, closing,
// and calls from inside its own events. Every event must arrive inside RunEvents.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FrameworkFixture.h"
#include "LoopbackServer.h"
#include "mosri/TcpClient.h"
#include "support/DebugCapture.h"
#include "support/FileKinds.h"
#include "support/TempDir.h"

namespace {

using fwtest::LoopbackServer;
using fwtest::PumpUntil;

// A packet of nTotal bytes: its 16-bit big-endian length, then bytes of value chFill.
std::string Packet(size_t nTotal, char chFill = 'x') {
  std::string p(nTotal, chFill);
  p[0] = static_cast<char>((nTotal >> 8) & 0xFF);
  p[1] = static_cast<char>(nTotal & 0xFF);
  return p;
}

struct RecordingSink : ITcpClientSink {
  int GetVersion() override { return 1; }
  void OnConnectSuccess() override { Record("connect", onConnect); }
  void OnClose(DWORD dwReason) override { Record("close:" + std::to_string(dwReason), onClose); }
  void OnError(DWORD dwError) override { Record("error:" + std::to_string(dwError), nullptr); }
  void OnReceive(const unsigned char* pData, int nLen) override {
    packets.emplace_back(reinterpret_cast<const char*>(pData), static_cast<size_t>(nLen));
    Record("recv:" + std::to_string(nLen), onReceive);
  }
  void Record(const std::string& strEvent, const std::function<void()>& then) {
    events.push_back(strEvent);
    if (!fwtest::InsidePump()) ++nOutsidePump;
    if (then) then();
  }
  bool Has(const std::string& strEvent) const {
    for (const std::string& e : events) {
      if (e == strEvent) return true;
    }
    return false;
  }

  std::vector<std::string> events;
  std::vector<std::string> packets;
  int nOutsidePump = 0;
  std::function<void()> onConnect, onClose, onReceive;
};

class TcpClientTest : public ::testing::Test {
 public:  // the cases of CallsFromInsideItsOwnEvents reach in through a fixture pointer
  void SetUp() override {
    ASSERT_NE(fwtest::Factory(), nullptr);
    m_pClient = fwtest::Create<ITcpClient>(MOSRI_ID_TCP_CLIENT);
    ASSERT_NE(m_pClient, nullptr);
    m_pClient->Advise(static_cast<ITcpClientSink*>(&m_sink), 0);
    m_pClient->SetOptionA(1);
    m_pClient->SetOptionB(1);
    m_pClient->SetOptionC(1048576, 2, 0);
  }
  void TearDown() override {
    EXPECT_EQ(m_sink.nOutsidePump, 0) << "an event arrived outside RunEvents";
    ReleaseClient();
    fwtest::Pump(0);
  }
  void ReleaseClient() {
    if (m_pClient) fwtest::Factory()->ReleaseInstance(m_pClient);
    m_pClient = nullptr;
  }
  // Writes a server list of these host/port pairs and loads it.
  int LoadServers(const std::vector<std::pair<std::string, uint16_t>>& servers) {
    std::string strXml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Servers>\n  <AuthServer>\n";
    for (const auto& s : servers) {
      strXml += "    <Server host=\"" + s.first + "\" port=\"" + std::to_string(s.second) + "\"/>\n";
    }
    strXml += "  </AuthServer>\n</Servers>\n";
    return m_pClient->LoadServerList(m_dir.WriteText("OndiSvrs.xml", strXml).c_str(), "AuthServer");
  }
  // Connected, and the server has the connection (its side may see it after the client).
  bool ConnectTo(LoopbackServer& server) {
    const int nAccepted = server.Accepted();
    if (LoadServers({{"127.0.0.1", server.Port()}}) != 1 || m_pClient->Connect() == 0) return false;
    return PumpUntil([&] { return m_sink.Has("connect") && server.Accepted() > nAccepted; });
  }

  mosri_test::TempDir m_dir;
  RecordingSink m_sink;
  ITcpClient* m_pClient = nullptr;
};

TEST_F(TcpClientTest, ConnectsSendsAndCutsTheStreamIntoPackets) {
  LoopbackServer server;
  ASSERT_TRUE(server.Listening());
  ASSERT_EQ(LoadServers({{"127.0.0.1", server.Port()}}), 1);
  ASSERT_NE(m_pClient->Connect(), 0);
  EXPECT_TRUE(m_sink.events.empty()) << "events come from the pump, not from Connect";
  ASSERT_TRUE(PumpUntil([&] { return m_sink.Has("connect"); }));

  // Send copies: the buffer may change as soon as the call returns.
  std::string request = Packet(300, 'q');
  ASSERT_NE(m_pClient->Send(request.data(), static_cast<int>(request.size())), 0);
  const std::string strSent = request;
  request.assign(request.size(), '!');
  ASSERT_TRUE(PumpUntil([&] { return server.Received().size() >= strSent.size(); }));
  EXPECT_EQ(server.Received(), strSent);

  // Two packets in one write, then a third one byte at a time.
  const std::string a = Packet(5, 'a'), b = Packet(70000 % 65536, 'b'), c = Packet(9, 'c');
  server.Send(a + b);
  for (char ch : c) {
    server.Send(std::string(1, ch));
    fwtest::Pump(1);
  }
  ASSERT_TRUE(PumpUntil([&] { return m_sink.packets.size() >= 3; }));
  ASSERT_EQ(m_sink.packets.size(), 3u);
  EXPECT_EQ(m_sink.packets[0], a);
  EXPECT_EQ(m_sink.packets[1], b);
  EXPECT_EQ(m_sink.packets[2], c);
}

TEST_F(TcpClientTest, NothingArrivesWithoutThePump) {
  LoopbackServer server;
  ASSERT_TRUE(ConnectTo(server));
  const size_t nEvents = m_sink.events.size();
  server.Send(Packet(10));
  ASSERT_TRUE(PumpUntil([] { return true; }));  // no pumping: the packet waits
  EXPECT_EQ(m_sink.events.size(), nEvents);
  ASSERT_TRUE(PumpUntil([&] { return m_sink.packets.size() == 1; }));
}

TEST_F(TcpClientTest, FailsOverToTheNextServer) {
  LoopbackServer server;
  mosri_test::DebugCapture capture;
  const uint16_t nDead = LoopbackServer::DeadPort();
  ASSERT_EQ(LoadServers({{"127.0.0.1", nDead}, {"127.0.0.1", server.Port()}}), 2);
  ASSERT_NE(m_pClient->Connect(), 0);
  ASSERT_TRUE(PumpUntil([&] { return !m_sink.events.empty(); }));
  EXPECT_EQ(m_sink.events, std::vector<std::string>{"connect"});
  EXPECT_TRUE(PumpUntil([&] { return server.Accepted() == 1; }));
  EXPECT_TRUE(
      capture.Contains("[M1131][Error]Connect to 127.0.0.1 port " + std::to_string(nDead) + " failed"))
      << capture.Text();
}

// A server that does not answer within the connect time limit is given up for the next one.
TEST_F(TcpClientTest, ConnectTimeLimit) {
  LoopbackServer live;
  fwtest::SilentServer silent;
  ASSERT_TRUE(silent.Listening());
  struct Case {
    const char* lpszName;
    bool bLiveSecond;
    std::string strEvent;
  } cases[] = {
      {"silent only", false, "error:" + std::to_string(MOSRI_TCP_NO_SERVER)},
      {"silent, then live", true, "connect"},
  };
  TcpClientConfig config = {};
  config.dwSize = sizeof config;
  config.dwConnectTimeoutMs = 30;
  m_pClient->SetConfig(&config);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszName);
    std::vector<std::pair<std::string, uint16_t>> servers = {{"127.0.0.1", silent.Port()}};
    if (c.bLiveSecond) servers.emplace_back("127.0.0.1", live.Port());
    ASSERT_EQ(LoadServers(servers), static_cast<int>(servers.size()));
    m_sink.events.clear();
    mosri_test::DebugCapture capture;
    ASSERT_NE(m_pClient->Connect(), 0);
    ASSERT_TRUE(PumpUntil([&] { return !m_sink.events.empty(); }));
    fwtest::Pump(20);
    EXPECT_EQ(m_sink.events, std::vector<std::string>{c.strEvent});
    EXPECT_TRUE(capture.Contains("[M1131][Error]Connect to 127.0.0.1 port " + std::to_string(silent.Port()) +
                                 " failed: no answer within 30 ms."))
        << capture.Text();
    m_pClient->Close();
  }
}

// A connect limit set on another thread while this one waits in RunEvents ends that wait: the
// error comes from the pump as soon as the limit is up, not when the wait would have ended.
TEST_F(TcpClientTest, ConnectTimeLimitSetWhileThePumpWaits) {
  struct ErrorFlag : ITcpClientSink {
    int GetVersion() override { return 1; }
    void OnConnectSuccess() override {}
    void OnClose(DWORD) override {}
    void OnError(DWORD) override { bError = true; }
    void OnReceive(const unsigned char*, int) override {}
    std::atomic<bool> bError{false};
  } flag;
  fwtest::SilentServer silent;
  ASSERT_TRUE(silent.Listening());
  ASSERT_EQ(LoadServers({{"127.0.0.1", silent.Port()}}), 1);
  TcpClientConfig config = {};
  config.dwSize = sizeof config;
  config.dwConnectTimeoutMs = 30;
  m_pClient->SetConfig(&config);
  m_pClient->Advise(static_cast<ITcpClientSink*>(&flag), 0);
  bool bErrorInTime = false;
  std::thread other([&] {
    // Most likely after the pump began to wait (sooner, the pump sees the limit when it starts).
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    m_pClient->Connect();
    for (int i = 0; i < 500 && !flag.bError; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    bErrorInTime = flag.bError;  // a loopback bound, not a time limit under test
  });
  EXPECT_EQ(fwtest::Pump(60000), 1);
  other.join();
  EXPECT_TRUE(bErrorInTime);
  EXPECT_EQ(m_sink.events, std::vector<std::string>{"error:" + std::to_string(MOSRI_TCP_NO_SERVER)});
  m_pClient->Unadvise(static_cast<ITcpClientSink*>(&flag));
}

TEST_F(TcpClientTest, NoServerReachableIsAnError) {
  mosri_test::DebugCapture capture;
  ASSERT_EQ(
      LoadServers({{"127.0.0.1", LoopbackServer::DeadPort()}, {"127.0.0.1", LoopbackServer::DeadPort()}}), 2);
  ASSERT_NE(m_pClient->Connect(), 0);
  ASSERT_TRUE(PumpUntil([&] { return !m_sink.events.empty(); }));
  EXPECT_EQ(m_sink.events, std::vector<std::string>{"error:" + std::to_string(MOSRI_TCP_NO_SERVER)});
  EXPECT_TRUE(capture.Contains("no server of the list could be reached")) << capture.Text();
  EXPECT_EQ(m_pClient->Send("ab", 2), 0);
}

TEST_F(TcpClientTest, ReconnectMovesToTheNextServer) {
  LoopbackServer first, second;
  ASSERT_EQ(LoadServers({{"127.0.0.1", first.Port()}, {"127.0.0.1", second.Port()}}), 2);
  ASSERT_NE(m_pClient->Connect(), 0);
  ASSERT_TRUE(PumpUntil([&] { return m_sink.Has("connect") && first.Accepted() == 1; }));
  m_sink.events.clear();
  ASSERT_NE(m_pClient->Reconnect(), 0);
  ASSERT_TRUE(PumpUntil([&] { return m_sink.Has("connect") && second.Accepted() == 1; }));
  EXPECT_EQ(first.Accepted(), 1);
  EXPECT_TRUE(PumpUntil([&] { return first.ClientClosed(); }));
  EXPECT_EQ(m_sink.events, std::vector<std::string>{"connect"}) << "the dropped connection is not reported";
}

TEST_F(TcpClientTest, EveryConnectionReadsAFreshStream) {
  // Each connection gets its own receive room; nothing of an earlier one (a half packet cut
  // off by Reconnect or Close) may reach the next.
  LoopbackServer server;
  ASSERT_TRUE(ConnectTo(server));
  const std::string big = Packet(40000, 'b');  // more than one read's worth
  struct Step {
    const char* lpszName;
    std::function<int(ITcpClient*)> reopen;
  } steps[] = {
      {"Reconnect", [](ITcpClient* p) { return p->Reconnect(); }},
      {"Close then Connect",
       [](ITcpClient* p) {
         p->Close();
         return p->Connect();
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.lpszName);
    m_sink.packets.clear();
    server.Send(big.substr(0, 20000));  // a half packet left in the old connection
    fwtest::Pump(20);
    const int nAccepted = server.Accepted();
    m_sink.events.clear();
    ASSERT_NE(step.reopen(m_pClient), 0);
    ASSERT_TRUE(PumpUntil([&] { return m_sink.Has("connect") && server.Accepted() > nAccepted; }));
    server.Send(Packet(6, 'n') + big);
    ASSERT_TRUE(PumpUntil([&] { return m_sink.packets.size() >= 2; }));
    ASSERT_EQ(m_sink.packets.size(), 2u);
    EXPECT_EQ(m_sink.packets[0], Packet(6, 'n'));
    EXPECT_EQ(m_sink.packets[1], big);
  }
}

TEST_F(TcpClientTest, PacketsBreakingTheLengthRulesCloseTheConnection) {
  struct Case {
    const char* lpszName;
    std::string strBytes;
    std::string strEvents;  // packets received, then the close
  } cases[] = {
      {"at the limit", Packet(100), "recv:100"},
      {"over the limit", Packet(101), "close:3"},
      {"length below its own width", std::string("\x00\x01zz", 4), "close:4"},
      {"zero length", std::string("\x00\x00", 2), "close:4"},
      {"good then over", Packet(4) + Packet(200), "recv:4 close:3"},
  };
  m_pClient->SetOptionC(100, 2, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszName);
    LoopbackServer server;
    m_sink.events.clear();
    ASSERT_TRUE(ConnectTo(server));
    m_sink.events.clear();
    mosri_test::DebugCapture capture;
    server.Send(c.strBytes);
    ASSERT_TRUE(PumpUntil([&] {
      std::string s;
      for (const std::string& e : m_sink.events) s += (s.empty() ? "" : " ") + e;
      return s == c.strEvents;
    }));
    if (c.strEvents.find("close") != std::string::npos) {
      EXPECT_TRUE(capture.Contains("[M1131][Error]")) << capture.Text();
      EXPECT_TRUE(PumpUntil([&] { return server.ClientClosed(); }));
    }
    m_pClient->Close();
  }
}

TEST_F(TcpClientTest, PeerCloseIsReportedOwnCloseIsNot) {
  LoopbackServer server;
  ASSERT_TRUE(ConnectTo(server));
  server.CloseClient();
  ASSERT_TRUE(PumpUntil([&] { return m_sink.Has("close:" + std::to_string(MOSRI_TCP_CLOSED_BY_PEER)); }));

  m_sink.events.clear();
  ASSERT_NE(m_pClient->Connect(), 0);
  ASSERT_TRUE(PumpUntil([&] { return m_sink.Has("connect") && server.Accepted() == 2; }));
  server.Send(Packet(8));  // may be in flight when the client closes: it is never delivered
  m_pClient->Close();
  EXPECT_TRUE(PumpUntil([&] { return server.ClientClosed(); }));
  fwtest::Pump(20);
  EXPECT_EQ(m_sink.events, std::vector<std::string>{"connect"});
  EXPECT_EQ(m_pClient->Send("ab", 2), 0);
}

// A send on a connection the server has reset fails; the sinks hear of it from the pump, once.
TEST_F(TcpClientTest, SendOnAResetConnectionClosesItOnError) {
  LoopbackServer server;
  ASSERT_TRUE(ConnectTo(server));
  server.ResetClient();
  m_sink.events.clear();
  mosri_test::DebugCapture capture;
  for (int i = 0; i < 2; ++i) EXPECT_EQ(m_pClient->Send("\x00\x03z", 3), 1) << i;
  EXPECT_TRUE(m_sink.events.empty()) << "events come from the pump, not from Send";
  ASSERT_TRUE(PumpUntil([&] { return !m_sink.events.empty(); }));
  fwtest::Pump(20);
  EXPECT_EQ(m_sink.events, std::vector<std::string>{"close:" + std::to_string(MOSRI_TCP_CLOSED_ON_ERROR)});
  EXPECT_TRUE(capture.Contains("[M1131][Error]")) << capture.Text();
  EXPECT_EQ(m_pClient->Send("ab", 2), 0);
}

TEST_F(TcpClientTest, CallsFromInsideItsOwnEvents) {
  struct Case {
    const char* lpszName;
    std::function<void(TcpClientTest*)> inFirstPacket;
    size_t nPacketsAfter;  // packets delivered to the first sink in the end
    bool bReleased;
  };
  Case cases[] = {
      {"Close", [](TcpClientTest* t) { t->m_pClient->Close(); }, 1, false},
      {"Release", [](TcpClientTest* t) { t->ReleaseClient(); }, 1, true},
      {"Unadvise", [](TcpClientTest* t) { t->m_pClient->Unadvise(static_cast<ITcpClientSink*>(&t->m_sink)); },
       1, false},
      {"Send", [](TcpClientTest* t) { t->m_pClient->Send("\x00\x03z", 3); }, 2, false},
      {"Connect", [](TcpClientTest* t) { t->m_pClient->Connect(); }, 1, false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.lpszName);
    if (!m_pClient) SetUp();
    LoopbackServer server;
    m_sink = RecordingSink();
    m_pClient->Advise(static_cast<ITcpClientSink*>(&m_sink), 0);
    RecordingSink second;
    m_pClient->Advise(static_cast<ITcpClientSink*>(&second), 0);
    ASSERT_TRUE(ConnectTo(server));
    m_sink.onReceive = [&] {
      if (m_sink.packets.size() == 1) c.inFirstPacket(this);
    };
    server.Send(Packet(4, '1') + Packet(4, '2'));
    ASSERT_TRUE(PumpUntil([&] { return !m_sink.packets.empty(); }));
    fwtest::Pump(30);
    EXPECT_EQ(m_sink.packets.size(), c.nPacketsAfter);
    // The second sink gets a packet only while the connection it came on is still there.
    const bool bConnectionKept = c.nPacketsAfter == 2 || std::string(c.lpszName) == "Unadvise";
    EXPECT_EQ(second.packets.size(), bConnectionKept ? 2u : 0u);
    if (std::string(c.lpszName) == "Send") {
      EXPECT_TRUE(PumpUntil([&] { return server.Received() == std::string("\x00\x03z", 3); }));
    }
    if (std::string(c.lpszName) == "Connect") {
      EXPECT_TRUE(PumpUntil([&] { return server.Accepted() == 2 && m_sink.events.back() == "connect"; }));
    }
    EXPECT_EQ(second.nOutsidePump, 0);
    if (!c.bReleased) m_pClient->Unadvise(static_cast<ITcpClientSink*>(&second));
    ReleaseClient();
  }
}

// However the connection is ended, the server sees it end without another RunEvents: a close
// from inside an event waits only for that event's handler. A connection opened again from
// inside the event begins only after the old one ended, so a server counting connections
// never sees both.
TEST_F(TcpClientTest, AnEndedConnectionEndsWithoutMorePumping) {
  struct Case {
    const char* lpszName;
    bool bInsideAnEvent;
    std::function<void(TcpClientTest*)> end;
    const char* lpszSeen;  // by the server in the end
  };
  const Case cases[] = {
      {"Close", false, [](TcpClientTest* t) { t->m_pClient->Close(); }, "accept end"},
      {"Release", false, [](TcpClientTest* t) { t->ReleaseClient(); }, "accept end"},
      {"Close in an event", true, [](TcpClientTest* t) { t->m_pClient->Close(); }, "accept end"},
      {"Release in an event", true, [](TcpClientTest* t) { t->ReleaseClient(); }, "accept end"},
      {"Close, then Release in an event", true,
       [](TcpClientTest* t) {
         t->m_pClient->Close();
         t->ReleaseClient();
       },
       "accept end"},
      {"Close, then Connect in an event", true,
       [](TcpClientTest* t) {
         t->m_pClient->Close();
         t->m_pClient->Connect();
       },
       "accept end accept"},
      {"Connect in an event", true, [](TcpClientTest* t) { t->m_pClient->Connect(); }, "accept end accept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszName);
    if (!m_pClient) SetUp();
    m_sink = RecordingSink();
    m_pClient->Advise(static_cast<ITcpClientSink*>(&m_sink), 0);
    LoopbackServer server;
    ASSERT_TRUE(ConnectTo(server));
    ASSERT_EQ(server.Seen(), "accept");
    int nSendInEvent = -1;
    if (c.bInsideAnEvent) {
      m_sink.onReceive = [&] {
        c.end(this);
        if (m_pClient) nSendInEvent = m_pClient->Send("\x00\x03z", 3);
      };
      server.Send(Packet(4, '1') + Packet(4, '2'));
      ASSERT_TRUE(PumpUntil([&] { return !m_sink.packets.empty(); }));
    } else {
      c.end(this);
    }
    EXPECT_TRUE(server.WaitUntilSeen(c.lpszSeen)) << server.Seen();
    // For its sinks the connection was gone at once: nothing sent on it, nothing more from it.
    if (c.bInsideAnEvent && m_pClient) {
      EXPECT_EQ(nSendInEvent, 0);
    }
    if (std::string(c.lpszSeen) == "accept end accept") {
      EXPECT_TRUE(PumpUntil([&] { return m_sink.events.back() == "connect"; }));
      EXPECT_EQ(m_pClient->Send("\x00\x03z", 3), 1);
      EXPECT_TRUE(PumpUntil([&] { return server.Received() == std::string("\x00\x03z", 3); }));
    }
    fwtest::Pump(20);
    EXPECT_EQ(m_sink.packets.size(), c.bInsideAnEvent ? 1u : 0u);
    ReleaseClient();
  }
}

TEST_F(TcpClientTest, Ipv6AndHostNames) {
  LoopbackServer v6("::1");
  if (!v6.Listening()) GTEST_SKIP() << "no IPv6 loopback here";
  struct Case {
    const char* lpszHost;
  } cases[] = {{"::1"}, {"[::1]"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszHost);
    m_sink.events.clear();
    ASSERT_EQ(LoadServers({{c.lpszHost, v6.Port()}}), 1);
    ASSERT_NE(m_pClient->Connect(), 0);
    ASSERT_TRUE(PumpUntil([&] { return !m_sink.events.empty(); }));
    EXPECT_EQ(m_sink.events, std::vector<std::string>{"connect"});
  }
}

TEST_F(TcpClientTest, ResolvesHostNames) {
  LoopbackServer server;
  ASSERT_EQ(LoadServers({{"localhost", server.Port()}}), 1);
  ASSERT_NE(m_pClient->Connect(), 0);
  ASSERT_TRUE(PumpUntil([&] { return !m_sink.events.empty(); }));
  EXPECT_EQ(m_sink.events, std::vector<std::string>{"connect"});
}

TEST_F(TcpClientTest, ConfigurationBlock) {
  LoopbackServer server;
  ASSERT_EQ(LoadServers({{"127.0.0.1", server.Port()}}), 1);
  TcpClientConfig config = {};
  config.dwSize = 827;
  config.dwAddressFamily = 6;
  {
    mosri_test::DebugCapture capture;
    m_pClient->SetConfig(&config);
    EXPECT_TRUE(capture.Contains("[M1131][Error]SetConfig")) << capture.Text();
  }
  // Refused as a whole: IPv4 still works. (The server's side of this connection is waited
  // for too, so that the last step's wait is for its own.)
  ASSERT_TRUE(ConnectTo(server));
  EXPECT_EQ(m_sink.events, std::vector<std::string>{"connect"});

  // Accepted: IPv6 only, so an IPv4 server is out of reach.
  config.dwSize = sizeof config;
  m_pClient->SetConfig(&config);
  m_sink.events.clear();
  ASSERT_NE(m_pClient->Connect(), 0);
  ASSERT_TRUE(PumpUntil([&] { return !m_sink.events.empty(); }));
  EXPECT_EQ(m_sink.events, std::vector<std::string>{"error:" + std::to_string(MOSRI_TCP_NO_SERVER)});

  // The host's packet limit holds even though SetOptionC comes after it (as Initialize does).
  config.dwAddressFamily = 0;
  config.dwMaxPacketBytes = 50;
  m_pClient->SetConfig(&config);
  m_pClient->SetOptionC(1048576, 2, 0);
  m_sink.events.clear();
  ASSERT_TRUE(ConnectTo(server));
  server.Send(Packet(51));
  ASSERT_TRUE(PumpUntil([&] { return m_sink.Has("close:" + std::to_string(MOSRI_TCP_PACKET_TOO_LONG)); }));
}

TEST_F(TcpClientTest, LoadingAListDropsTheAttemptInProgress) {
  LoopbackServer server;
  ASSERT_EQ(LoadServers({{"127.0.0.1", LoopbackServer::DeadPort()}}), 1);
  ASSERT_NE(m_pClient->Connect(), 0);
  ASSERT_EQ(LoadServers({{"127.0.0.1", server.Port()}, {"127.0.0.1", server.Port()}}), 2);
  fwtest::Pump(30);
  EXPECT_TRUE(m_sink.events.empty());
  ASSERT_TRUE(ConnectTo(server));  // the new list, from its first server
}

TEST_F(TcpClientTest, UnusableServerListsAreRefused) {
  struct Case {
    const char* lpszName;
    const char* lpszXml;  // null: no file
    const char* lpszSection;
  } cases[] = {
      {"no file", nullptr, "AuthServer"},
      {"malformed", "<Servers><AuthServer><Server host=\"a\" port=\"1\"></Servers>", "AuthServer"},
      {"no such section", "<Servers><Other><Server host=\"a\" port=\"1\"/></Other></Servers>", "AuthServer"},
      {"empty section", "<Servers><AuthServer/></Servers>", "AuthServer"},
      {"bad port", "<Servers><AuthServer><Server host=\"a\" port=\"70000\"/></AuthServer></Servers>",
       "AuthServer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszName);
    const std::string strPath = c.lpszXml ? m_dir.WriteText("list.xml", c.lpszXml) : m_dir.File("absent.xml");
    mosri_test::DebugCapture capture;
    EXPECT_EQ(m_pClient->LoadServerList(strPath.c_str(), c.lpszSection), 0);
    EXPECT_TRUE(capture.Contains("[M1131][Error]LoadServerList")) << capture.Text();
  }
  EXPECT_EQ(m_pClient->Connect(), 0) << "no list, no attempt";
}

// What is no file is refused before it is opened (a FIFO would wait for a writer for ever),
// and the line says what it is.
TEST_F(TcpClientTest, ServerListThatIsNoFileIsRefusedAtOnce) {
  mosri_test::Fifo fifo(m_dir.File("fifo.xml"));
  ASSERT_TRUE(fifo.Made());
  const struct {
    std::string strPath;
    const char* lpszKind;
  } cases[] = {{fifo.Path(), "a FIFO"},
               {m_dir.MakeDir("folder.xml"), "a folder"},
               {mosri_test::NullDevice(), "a device"}};
  for (const auto& c : cases) {
    mosri_test::DebugCapture capture;
    EXPECT_EQ(m_pClient->LoadServerList(c.strPath.c_str(), "AuthServer"), 0) << c.strPath;
    EXPECT_TRUE(capture.Contains("[M1131][Error]LoadServerList: the server list \"" + c.strPath + "\" is " +
                                 c.lpszKind + ", not a file.\n"))
        << capture.Text();
  }
}

}  // namespace
