// authserverd with --metrics: a run of known requests with each store, its page scraped during
// and after the run and held to what the run did, and the text of a real scrape checked by
// Prometheus's own promtool. The windows preset runs it against authserverd.exe under Wine.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Loopback.h"
#include "RedisProcess.h"
#include "Scrape.h"

using namespace srvtest;

namespace {

// The port of the server's line "metrics on http://127.0.0.1:PORT/metrics".
unsigned short MetricsPort(ChildProcess& server) {
  const std::string key = "metrics on http://127.0.0.1:";
  if (!server.WaitOutput(key)) return 0;
  const std::string out = server.Output();
  return static_cast<unsigned short>(atoi(out.c_str() + out.find(key) + key.size()));
}

// promtool's verdict on the page: true when it finds nothing to say; what it said into said.
bool PromtoolAccepts(const std::string& page, std::string& said) {
  const std::string promtool = SRVTEST_PROMTOOL;
  if (promtool.empty()) {
    said =
        "promtool not found when the build was configured: scripts/setup installs it (Debian's prometheus)";
    return false;
  }
  char path[] = "/tmp/authserverd-metrics-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return false;
  close(fd);
  std::ofstream(path) << page;
  FILE* pipe = popen((promtool + " check metrics < " + path + " 2>&1").c_str(), "r");
  char chunk[512];
  for (size_t n; pipe && (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) said.append(chunk, n);
  const int status = pipe ? pclose(pipe) : -1;
  remove(path);
  return status == 0 && said.empty();
}

std::string Requests(const char* pszCommand, const char* pszOutcome) {
  return std::string("authserverd_requests_total{command=\"") + pszCommand + "\",outcome=\"" + pszOutcome +
         "\"}";
}

// The reply to a request on the connection, deciphered.
Reply Exchange(RawClient& c, const Login& l, const Bytes& request) {
  c.Send(request);
  return MustRead(c.ReadPacket(), request, l);
}

std::vector<Bytes> WrongAnswers() {
  std::vector<Bytes> items = RightAnswers10001();
  items.back() = Item(4, Buf().Short("000000").b);
  return items;
}

}  // namespace

TEST(ProgramMetrics, CountsWhatARunDidWithEachStore) {
  struct Case {
    const char* pszName;
    bool bRedis;
    const char* pszKind;
  };
  const Case cases[] = {{"in-process", false, "memory"}, {"Redis", true, "redis"}};
  for (const Case& k : cases) {
    if (k.bRedis && ServerIsWindows()) continue;  // the Windows build has the in-process store only
    std::unique_ptr<RedisProcess> redis;
    std::vector<std::string> args = {"--metrics", "127.0.0.1:0", "--failure-limit", "2"};
    if (k.bRedis) {
      redis = std::make_unique<RedisProcess>();
      const std::vector<std::string> store = redis->ServerArgs();
      args.insert(args.end(), store.begin(), store.end());
    }
    ServerChild server(args);
    const unsigned short nMetrics = MetricsPort(server);
    ASSERT_NE(nMetrics, 0) << k.pszName << "\n" << server.Output();

    const Login l = SampleLogin10001();
    auto player = std::make_unique<RawClient>(server.Port());
    const Bytes ask = Ask308(l);
    const Reply info = Exchange(*player, l, ask);
    const Bytes answer = Answer310(l, info);
    EXPECT_EQ(Exchange(*player, l, answer).ulResult, 0u) << k.pszName;

    // During the run: the player's connection waits for its next request.
    std::string page = ScrapePage(nMetrics);
    EXPECT_EQ(SeriesValue(page, Requests("310", "verified")), 1) << k.pszName << "\n" << page;
    EXPECT_EQ(SeriesValue(page, "authserverd_connections{phase=\"idle\"}"), 1) << k.pszName << "\n" << page;
    EXPECT_EQ(SeriesValue(page, "authserverd_store_info{kind=\"" + std::string(k.pszKind) + "\"}"), 1)
        << page;

    EXPECT_EQ(Exchange(*player, l, answer).ulResult, 0u) << "the answer resent";
    for (int i = 0; i < 2; ++i) {
      const Reply wrongInfo = Exchange(*player, l, Ask308(l));
      EXPECT_EQ(Exchange(*player, l,
                         Packet(l, Body310(l.dwUin, wrongInfo.ushSourceId, wrongInfo.ushDestinationId,
                                           WrongAnswers())))
                    .ulResult,
                2u)
          << "wrong answers " << i;
    }
    const Bytes lastAsk = Ask308(l);
    const Reply lastInfo = Exchange(*player, l, lastAsk);
    EXPECT_EQ(Exchange(*player, l, Answer310(l, lastInfo)).ulResult, 3u) << "locked";
    EXPECT_EQ(Exchange(*player, l, lastAsk).ulResult, 1u) << "the request 308 resent";
    EXPECT_EQ(Exchange(*player, l, Packet(l, WithTimestamp(Body308(l.dwUin), 0x5F000000 - 301))).ulResult, 5u)
        << "replayed";
    Login stranger = l;
    stranger.LoginKey[0] ^= 1;
    RawClient(server.Port()).Send(Packet(stranger, Body308(l.dwUin)));  // closed unanswered
    player.reset();

    // After it: every close counted, the last ones told a moment later (the stranger's and the
    // player's, in either order).
    const auto closed = [&page] {
      return SeriesValue(page, "authserverd_connection_closes_total{reason=\"client\"}") >= 1 &&
             SeriesValue(page, "authserverd_connection_closes_total{reason=\"exchange\"}") >= 1;
    };
    for (int i = 0; i < 1000 && !closed(); ++i) page = ScrapePage(nMetrics);
    const struct {
      std::string series;
      double value;
    } expected[] = {
        {Requests("308", "questions"), 4},
        {Requests("308", "resent"), 1},
        {Requests("308", "replayed"), 1},
        {Requests("310", "verified"), 1},
        {Requests("310", "resent"), 1},
        {Requests("310", "refused"), 2},
        {Requests("310", "locked"), 1},
        {Requests("308", "throttled"), 0},
        {"authserverd_errors_total{kind=\"undecipherable\"}", 1},
        {"authserverd_errors_total{kind=\"store_unavailable\"}", 0},
        {"authserverd_connection_closes_total{reason=\"exchange\"}", 1},
        {"authserverd_connection_closes_total{reason=\"client\"}", 1},
        {"authserverd_connection_closes_total{reason=\"deadline\"}", 0},
        {"authserverd_connections{phase=\"idle\"}", 0},
        {"authserverd_reply_latency_seconds_count", 11},
        {"authserverd_reply_latency_seconds_bucket{le=\"+Inf\"}", 11},
        // One script run for each request the store decided; none for the in-process store.
        {"authserverd_store_round_trips_total", k.bRedis ? 11.0 : 0.0},
    };
    for (const auto& e : expected)
      EXPECT_EQ(SeriesValue(page, e.series), e.value) << k.pszName << ": " << e.series << "\n" << page;
    std::string said;
    EXPECT_TRUE(PromtoolAccepts(page, said)) << said << "\n" << page;

    server.Signal(ServerStopSignal());
    std::string out, err;
    EXPECT_EQ(server.Wait(out, err), 0) << err;
  }
}
