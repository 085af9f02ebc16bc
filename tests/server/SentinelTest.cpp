// The store through Redis's sentinels: a primary, a replica and three sentinels of the test's
// own on loopback, a server that finds its store through them, and the primary killed during a
// run of verifications. The server follows the failover, and what it told clients before it
// (a session used up, wrong answers counted) holds after it.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "ChildProcess.h"
#include "ExchangeFixture.h"
#include "Loopback.h"
#include "RedisProcess.h"

using namespace srvtest;

namespace {

const char kName[] = "authsrv-test";
const auto kHangGuard = std::chrono::seconds(30);

// Asks until done says so (false after a guard against a hang). What it waits for is Redis's
// and the sentinels' own doing, on their clocks.
bool WaitUntil(const std::function<bool()>& done) {
  const auto giveUp = std::chrono::steady_clock::now() + kHangGuard;
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The value after name in a reply of name/value pairs, or "".
std::string Pair(const std::vector<std::string>& reply, const std::string& name) {
  for (size_t i = 0; i + 1 < reply.size(); i += 2)
    if (reply[i] == name) return reply[i + 1];
  return std::string();
}

std::string InfoLine(const std::string& info, const std::string& name) {
  std::istringstream in(info);
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, name.size() + 1, name + ":") == 0)
      return line.substr(name.size() + 1, line.find('\r') - name.size() - 1);
  return std::string();
}

// A verification as the module makes it: request 308, then request 310, encoded again and
// sent on a new connection while it gets no reply. True when verified.
bool VerifyOnce(unsigned short nPort, const Login& l) {
  RawClient c(nPort);
  const Bytes ask = Ask308(l);
  c.Send(ask);
  Reply info;
  if (!ReadReply(c.ReadPacket(), ask, l, info) || info.ulResult != 1) return false;
  for (int nAttempt = 0; nAttempt < 50; ++nAttempt) {
    RawClient d(nPort);
    const Bytes answer = Answer310(l, info);
    d.Send(answer);
    Reply verdict;
    if (ReadReply(d.ReadPacket(), answer, l, verdict)) return verdict.ulResult == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// A wrong answer of account 10002 (no item where one is asked); the result of its reply 311.
uint32_t AnswerWrongly(unsigned short nPort, const Login& l) {
  RawClient c(nPort);
  const Bytes ask = Ask308(l);
  c.Send(ask);
  Reply info;
  if (!ReadReply(c.ReadPacket(), ask, l, info)) return 0;
  const Bytes answer = Packet(l, Body310(l.dwUin, info.ushSourceId, info.ushDestinationId, {}));
  c.Send(answer);
  Reply verdict;
  return ReadReply(c.ReadPacket(), answer, l, verdict) ? verdict.ulResult : 0;
}

// Sessions of UIN 10001 verified afresh, and how often, from the server's log: each request 310
// and the verdict its connection wrote after it.
std::map<std::string, int> VerifiedSessions(const std::string& log) {
  std::map<std::string, std::string> sessionOf;  // connection -> its last request 310's session
  std::map<std::string, int> verified;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string time, connection, what;
    words >> time >> connection;
    std::getline(words, what);
    const std::string request = " request 310 UIN 10001 session ";
    if (what.compare(0, request.size(), request) == 0)
      sessionOf[connection] = what.substr(request.size(), what.find(':') - request.size());
    else if (what.find(" reply 311 UIN 10001: verified") == 0) ++verified[sessionOf[connection]];
  }
  return verified;
}

}  // namespace

TEST(Sentinel, AFailoverIsFollowedAndWhatWasToldHoldsAfterIt) {
  RedisProcess primary;
  RedisProcess replica(primary.ReplicaArgs());
  ASSERT_TRUE(WaitUntil([&] {
    return InfoLine(replica.Command({"INFO", "replication"})[0], "master_link_status") == "up";
  }));
  std::vector<std::unique_ptr<SentinelProcess>> sentinels;
  for (int i = 0; i < 3; ++i) sentinels.push_back(std::make_unique<SentinelProcess>(primary, kName));
  // Each must know the replica and the two others, or no failover could be agreed on.
  for (auto& s : sentinels)
    ASSERT_TRUE(WaitUntil([&] {
      const std::vector<std::string> master = s->Command({"SENTINEL", "MASTER", kName});
      return Pair(master, "num-slaves") == "1" && Pair(master, "num-other-sentinels") == "2";
    }));
  std::string url = "redis-sentinel://authsrv@";
  for (auto& s : sentinels)
    url += "127.0.0.1:" + std::to_string(s->Port()) + (&s == &sentinels.back() ? "/" : ",");
  ServerChild server({"--store", url + kName, "--store-key", primary.KeyFile(), "--store-password-file",
                      primary.PasswordFile(), "--verify-limit", "100000", "--sessions-per-account", "1000"});
  const Login l = SampleLogin10001(), guesser = SampleLogin10002();

  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(AnswerWrongly(server.Port(), guesser), 2u) << "wrong answer " << i + 1;
  int nVerified = 0;
  for (int i = 0; i < 10; ++i) nVerified += VerifyOnce(server.Port(), l);
  EXPECT_EQ(nVerified, 10);

  primary.Kill();
  const auto killed = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration untilFirst{};
  int nAfter = 0;
  while (nAfter < 20 && std::chrono::steady_clock::now() - killed < kHangGuard) {
    if (!VerifyOnce(server.Port(), l)) continue;
    if (nAfter++ == 0) untilFirst = std::chrono::steady_clock::now() - killed;
  }
  EXPECT_EQ(nAfter, 20) << "verifications after the failover";
  // The sentinels take the primary for down after 500 ms, then agree and promote the replica.
  EXPECT_LT(untilFirst, std::chrono::seconds(10))
      << "verified again after " << std::chrono::duration_cast<std::chrono::milliseconds>(untilFirst).count()
      << " ms";
  EXPECT_TRUE(server.WaitOutput("store unavailable (")) << "requests during the failover closed";

  // The three wrong answers before it still count: two more spend the budget of five.
  EXPECT_EQ(AnswerWrongly(server.Port(), guesser), 2u);
  EXPECT_EQ(AnswerWrongly(server.Port(), guesser), 2u);
  EXPECT_EQ(AnswerWrongly(server.Port(), guesser), 3u) << "locked";

  // No session was verified twice, however often its 310 was sent again.
  const std::map<std::string, int> verified = VerifiedSessions(server.Output());
  int nSessions = 0;
  for (const auto& [session, n] : verified) {
    EXPECT_EQ(n, 1) << "session " << session;
    nSessions += n > 0;
  }
  EXPECT_EQ(nSessions, nVerified + nAfter) << server.Output();
}
