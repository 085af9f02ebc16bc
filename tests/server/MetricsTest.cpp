// The metrics: what the counters make of what they are told, the page's text, the closes and
// latencies a server counts, and the HTTP listener's answers, bounds and deadline.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "Loopback.h"
#include "Scrape.h"
#include "server/metrics/Exposition.h"
#include "server/metrics/HttpListener.h"

using namespace srvtest;
using authsrv::CloseReason;
using authsrv::Counters;
using authsrv::Handling;
using authsrv::Verdict;

namespace {

authsrv::Outcome OutcomeOf(uint16_t ushCommand, Handling handling, Verdict verdict = Verdict::Refused) {
  authsrv::Outcome o;
  o.ushCommand = ushCommand;
  o.handling = handling;
  o.verdict = verdict;
  return o;
}

}  // namespace

TEST(MetricsPage, ShowsWhatWasCountedAndTheStateGiven) {
  Counters c;
  for (const auto& o : {OutcomeOf(308, Handling::Decided, Verdict::Questions),
                        OutcomeOf(308, Handling::Decided, Verdict::Questions),
                        OutcomeOf(308, Handling::Decided, Verdict::Throttled),
                        OutcomeOf(310, Handling::Decided, Verdict::Locked),
                        OutcomeOf(310, Handling::Resent, Verdict::Verified),
                        OutcomeOf(310, Handling::Decided, Verdict::Replayed),
                        OutcomeOf(0, Handling::Undecipherable), OutcomeOf(0, Handling::Malformed),
                        OutcomeOf(308, Handling::StoreUnavailable), OutcomeOf(310, Handling::Unanswered)})
    c.Handled(o);
  c.Closed(CloseReason::Deadline);
  c.Closed(CloseReason::NoRoom);
  c.AcceptFailed();
  for (uint64_t nUs : {0, 500, 501, 1000000, 2000000}) c.Replied(nUs);
  authsrv::Snapshot s;
  s.phases = {1, 2, 3, 4};
  s.store.nRoundTrips = 7;
  s.store.nTimeouts = 2;
  s.pszStoreKind = "redis-sentinel";
  const std::string page = authsrv::Expose(c, s);

  const struct {
    const char* pszSeries;
    double value;
  } expected[] = {
      {"authserverd_requests_total{command=\"308\",outcome=\"questions\"}", 2},
      {"authserverd_requests_total{command=\"308\",outcome=\"throttled\"}", 1},
      {"authserverd_requests_total{command=\"310\",outcome=\"locked\"}", 1},
      {"authserverd_requests_total{command=\"310\",outcome=\"resent\"}", 1},
      {"authserverd_requests_total{command=\"310\",outcome=\"verified\"}",
       0},  // a resend is not a verification
      {"authserverd_requests_total{command=\"310\",outcome=\"replayed\"}", 1},
      {"authserverd_errors_total{kind=\"undecipherable\"}", 1},
      {"authserverd_errors_total{kind=\"malformed\"}", 1},
      {"authserverd_errors_total{kind=\"unknown_uin\"}", 0},
      {"authserverd_errors_total{kind=\"store_unavailable\"}", 1},
      {"authserverd_errors_total{kind=\"unanswered\"}", 1},
      {"authserverd_errors_total{kind=\"accept\"}", 1},
      {"authserverd_errors_total{kind=\"store_timeout\"}", 2},
      {"authserverd_connection_closes_total{reason=\"deadline\"}", 1},
      {"authserverd_connection_closes_total{reason=\"no_room\"}", 1},
      {"authserverd_connection_closes_total{reason=\"client\"}", 0},
      {"authserverd_connections{phase=\"idle\"}", 1},
      {"authserverd_connections{phase=\"sending\"}", 4},
      {"authserverd_store_round_trips_total", 7},
      {"authserverd_store_info{kind=\"redis-sentinel\"}", 1},
      // A bound holds what equals it; the buckets add up.
      {"authserverd_reply_latency_seconds_bucket{le=\"0.0005\"}", 2},
      {"authserverd_reply_latency_seconds_bucket{le=\"0.001\"}", 3},
      {"authserverd_reply_latency_seconds_bucket{le=\"1\"}", 4},
      {"authserverd_reply_latency_seconds_bucket{le=\"+Inf\"}", 5},
      {"authserverd_reply_latency_seconds_count", 5},
      {"authserverd_reply_latency_seconds_sum", 3.001001},
  };
  for (const auto& e : expected)
    EXPECT_DOUBLE_EQ(SeriesValue(page, e.pszSeries), e.value) << e.pszSeries << "\n" << page;
  for (const char* pszHead :
       {"# TYPE authserverd_requests_total counter", "# TYPE authserverd_connections gauge",
        "# TYPE authserverd_reply_latency_seconds histogram", "# HELP authserverd_store_info "})
    EXPECT_NE(page.find(pszHead), std::string::npos) << pszHead;
}

namespace {

using Clients = std::vector<std::unique_ptr<RawClient>>;

authsrv::ConnectionLimits OneConnection() {
  authsrv::ConnectionLimits c = LoopbackServer::Connections();
  c.nConnectionLimit = 1;
  return c;
}

std::unique_ptr<RawClient> Sending(unsigned short nPort, const Bytes& bytes) {
  auto c = std::make_unique<RawClient>(nPort);
  c->Send(bytes);
  return c;
}

}  // namespace

// Each way a connection ends is counted once, under its reason and no other.
TEST(MetricsCounts, EachCloseUnderItsReason) {
  const Login l = SampleLogin10001();
  Login stranger = l;
  stranger.LoginKey[0] ^= 1;
  struct Case {
    const char* pszName;
    std::vector<std::string> faults;
    authsrv::ConnectionLimits limits;
    std::function<Clients(LoopbackServer&)> act;
    CloseReason reason;
  };
  const Case cases[] = {
      {"the client closes",
       {},
       LoopbackServer::Connections(),
       [&](LoopbackServer& s) {
         Clients k;
         k.push_back(std::make_unique<RawClient>(s.Port()));
         k.back()->StopSending();
         return k;
       },
       CloseReason::Client},
      {"a request of another key",
       {},
       LoopbackServer::Connections(),
       [&](LoopbackServer& s) {
         Clients k;
         k.push_back(Sending(s.Port(), Packet(stranger, Body308(l.dwUin))));
         return k;
       },
       CloseReason::Exchange},
      {"a length below its own bytes",
       {},
       LoopbackServer::Connections(),
       [&](LoopbackServer& s) {
         Clients k;
         k.push_back(Sending(s.Port(), {0x00, 0x01}));
         return k;
       },
       CloseReason::BadFrame},
      {"no request within the frame deadline",
       {},
       LoopbackServer::Connections(),
       [&](LoopbackServer& s) {
         Clients k;
         k.push_back(std::make_unique<RawClient>(s.Port()));
         s.WaitConnections(1);
         s.Clock().AdvanceSeconds(11);
         s.CheckDeadlines();
         return k;
       },
       CloseReason::Deadline},
      {"a fault closes",
       {"close:5@308"},
       LoopbackServer::Connections(),
       [&](LoopbackServer& s) {
         Clients k;
         k.push_back(Sending(s.Port(), Ask308(l)));
         return k;
       },
       CloseReason::Fault},
      {"the keyless gives way",
       {},
       OneConnection(),
       [&](LoopbackServer& s) {
         Clients k;
         k.push_back(std::make_unique<RawClient>(s.Port()));
         s.WaitConnections(1);
         k.push_back(std::make_unique<RawClient>(s.Port()));
         return k;
       },
       CloseReason::GiveWay},
      {"no room beside a session",
       {},
       OneConnection(),
       [&](LoopbackServer& s) {
         Clients k;
         k.push_back(Sending(s.Port(), Ask308(l)));
         EXPECT_FALSE(k.back()->ReadPacket().empty());
         k.push_back(std::make_unique<RawClient>(s.Port()));
         return k;
       },
       CloseReason::NoRoom},
  };
  for (const Case& c : cases) {
    LoopbackServer server(c.faults, authsrv::AccountLimits(), c.limits);
    const Clients keep = c.act(server);
    ASSERT_TRUE(server.WaitCloses(c.reason, 1)) << c.pszName;
    server.Settle();
    std::array<uint64_t, Counters::kCloseReasons> expected{};
    expected[static_cast<size_t>(c.reason)] = 1;
    EXPECT_EQ(server.Counted().CloseCounts(), expected) << c.pszName;
  }
}

// From the request's last byte to the reply handed to the socket, on the server's clock.
TEST(MetricsCounts, LatencyOnTheServersClock) {
  LoopbackServer server({"late:30@308"});
  const Login l = SampleLogin10001();
  RawClient c(server.Port());
  const Bytes ask = Ask308(l);
  c.Send(ask);
  ASSERT_TRUE(server.Delayer().WaitHeld(1));
  server.Clock().AdvanceMs(30);
  server.Delayer().RunNext();
  EXPECT_EQ(MustRead(c.ReadPacket(), ask, l).ulResult, 1u);
  const Counters counted = server.Counted();
  std::array<uint64_t, Counters::kBuckets> expected{};
  expected[6] = 1;  // above 0.025 s, up to 0.05 s
  EXPECT_EQ(counted.LatencyBuckets(), expected);
  EXPECT_EQ(counted.LatencySumUs(), 30000u);
  EXPECT_EQ(counted.RequestCounts()[0][static_cast<size_t>(Verdict::Questions)], 1u);
}

namespace {

// The listener alone on a loopback port, with a page of one line, run by an I/O thread of its
// own; its read deadline is held until the test runs it.
class MetricsListener : public ::testing::Test {
 protected:
  MetricsListener()
      : m_work(asio::make_work_guard(m_io)), m_housekeeping(m_io), m_listener(m_io, m_housekeeping, [this] {
          ++m_nPages;
          return std::string("authserverd_up 1\n");
        }) {
    std::string error;
    EXPECT_TRUE(m_listener.Listen(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0), error))
        << error;
    m_nPort = m_listener.LocalEndpoint().port();
    m_thread = std::thread([this] { m_io.run(); });
  }
  ~MetricsListener() override {
    m_io.stop();
    m_thread.join();
  }

  asio::io_context m_io;
  asio::executor_work_guard<asio::io_context::executor_type> m_work;
  HandDelayer m_housekeeping;
  authsrv::HttpListener m_listener;
  std::atomic<int> m_nPages{0};
  unsigned short m_nPort = 0;
  std::thread m_thread;
};

// Headers up to 9000 bytes in all: one past the bound, all of which the listener reads before it
// answers, so that its close leaves nothing unread to reset the connection.
std::string Padded(size_t nTotal) {
  const std::string head = "GET /metrics HTTP/1.1\r\nX-Pad: ", tail = "\r\n\r\n";
  return head + std::string(nTotal - head.size() - tail.size(), 'a') + tail;
}

}  // namespace

TEST_F(MetricsListener, AnswersEachRequestAndCloses) {
  struct Case {
    const char* pszName;
    std::string request;
    const char* pszStatus;
    const char* pszAlso;  // in the answer too
    bool bPage;
  };
  const Case cases[] = {
      {"the page", "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n\r\n", "HTTP/1.1 200 OK\r\n",
       "Content-Type: text/plain; version=0.0.4", true},
      {"the page with a query, HTTP/1.0", "GET /metrics?x=1 HTTP/1.0\r\n\r\n", "HTTP/1.1 200 OK\r\n",
       "Content-Length: 17", true},
      {"in pieces",
       "GET /met"
       "rics HTTP/1.1\r\n\r\n",
       "HTTP/1.1 200 OK\r\n", "Connection: close", true},
      {"another path", "GET /<b>x</b> HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found\r\n", "", false},
      {"the root", "GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found\r\n", "", false},
      {"another method", "POST /metrics HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
       "HTTP/1.1 405 Method Not Allowed\r\n", "Allow: GET", false},
      {"HEAD", "HEAD /metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed\r\n", "Allow: GET", false},
      {"not HTTP", "HELLO\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n", "", false},
      {"another version", "GET /metrics HTTP/2.0\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n", "", false},
      {"a blank too many", "GET  /metrics HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request\r\n", "", false},
      {"headers of the bound exactly", Padded(8192), "HTTP/1.1 200 OK\r\n", "", true},
      {"headers past the bound", Padded(9000), "HTTP/1.1 431 Request Header Fields Too Large\r\n", "", false},
  };
  for (const Case& c : cases) {
    const int nBefore = m_nPages;
    const std::string answer = HttpExchange(m_nPort, c.request);
    EXPECT_EQ(answer.compare(0, strlen(c.pszStatus), c.pszStatus), 0) << c.pszName << "\n" << answer;
    EXPECT_NE(answer.find(c.pszAlso), std::string::npos) << c.pszName << "\n" << answer;
    EXPECT_EQ(m_nPages - nBefore, c.bPage ? 1 : 0) << c.pszName;
    EXPECT_EQ(answer.find("authserverd_up 1\n") != std::string::npos, c.bPage) << c.pszName;
    EXPECT_EQ(answer.find("<b>"), std::string::npos) << c.pszName << ": the request comes back";
  }
}

TEST_F(MetricsListener, ASlowRequestEndsAtItsDeadline) {
  RawClient slow(m_nPort);
  slow.Send({'G', 'E', 'T', ' '});
  ASSERT_TRUE(m_housekeeping.WaitHeld(1));
  EXPECT_EQ(m_housekeeping.Delays(), std::vector<HandDelayer::Ms>{authsrv::HttpListener::kReadDeadline});
  EXPECT_FALSE(slow.ClosedByServer());
  m_housekeeping.RunNext();
  EXPECT_TRUE(slow.ReadToEnd().empty());
  EXPECT_EQ(m_nPages, 0);
}

TEST_F(MetricsListener, ScrapesPastTheCapAreClosedAtOnce) {
  Clients held;
  for (size_t i = 0; i < authsrv::HttpListener::kMaxScrapes; ++i)
    held.push_back(std::make_unique<RawClient>(m_nPort));
  ASSERT_TRUE(m_housekeeping.WaitHeld(authsrv::HttpListener::kMaxScrapes));
  EXPECT_TRUE(HttpExchange(m_nPort, "GET /metrics HTTP/1.1\r\n\r\n").empty()) << "one past the cap";
  m_housekeeping.RunNext();
  EXPECT_TRUE(held.front()->ReadToEnd().empty());
  EXPECT_NE(ScrapePage(m_nPort).find("authserverd_up 1"), std::string::npos) << "its place is free again";
}
