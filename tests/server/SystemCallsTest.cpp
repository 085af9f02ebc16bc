// The system calls authserverd makes per verification on its own store, counted by strace
// attached to the running program: a verification (connect, 308, 309, 310, 311, close, as the
// module makes each on a fresh connection) needs one accept, one descriptor registered for
// reading, its reads and writes, one close and one log write per event, and nothing else. The
// counts are of calls, not of time, so a loaded machine changes only how events come together
// and the few calls of the housekeeping timer, which the bounds allow. Without strace
// (scripts/setup installs it) the test is skipped.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "ChildProcess.h"
#include "Loopback.h"

// The address sanitizer's runtime makes calls of its own (mmap, and pipe2, write and close to
// probe memory), which are not the program's.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SRVTEST_SANITIZED 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define SRVTEST_SANITIZED 1
#endif

using namespace srvtest;

namespace {

#ifdef SRVTEST_SANITIZED
const bool kSanitized = true;
#else
const bool kSanitized = false;
#endif

const int kVerifications = 200;

// strace's summary table ("% time seconds usecs/call calls errors syscall"): calls by name.
std::map<std::string, long> ReadSummary(const std::string& path) {
  std::map<std::string, long> calls;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string word;
    std::vector<std::string> words;
    while (fields >> word) words.push_back(word);
    // "errors" is left empty where there were none: the name is the last field either way.
    if (words.size() < 5 || words.back() == "total" ||
        words[0].find_first_not_of("0123456789.") != std::string::npos)
      continue;
    calls[words.back()] = atol(words[3].c_str());
  }
  return calls;
}

std::string Describe(const std::map<std::string, long>& calls) {
  std::string text;
  for (const auto& [name, n] : calls) text += name + " " + std::to_string(double(n) / kVerifications) + "\n";
  return text;
}

bool HaveStrace() { return system("strace -V >/dev/null 2>&1") == 0; }

}  // namespace

TEST(SystemCalls, PerVerificationOnItsOwnStore) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's runtime makes system calls of its own";
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed (scripts/setup installs it)";
  ServerChild server({"--verify-limit", "1000000", "--sessions-per-account", "1000000"});
  ASSERT_GT(server.Port(), 0);
  char dir[] = "/tmp/authserverd-strace-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string summary = std::string(dir) + "/summary";
  // Its notes ("attached", the summary's place) on standard output, where the test waits for them.
  ChildProcess strace(
      {"/bin/sh", "-c", "exec strace -f -c -o " + summary + " -p " + std::to_string(server.Pid()) + " 2>&1"});
  ASSERT_TRUE(strace.WaitOutput("attached"));

  for (int i = 0; i < kVerifications; ++i) ASSERT_TRUE(Verify(server.Port())) << "verification " << i + 1;
  // The last close has been handled once its line is out.
  ASSERT_TRUE(server.WaitOutput("closed by the client", kVerifications));
  strace.Signal(SIGINT);
  std::string out, err;
  strace.Wait(out, err);
  const std::map<std::string, long> calls = ReadSummary(summary);
  unlink(summary.c_str());
  rmdir(dir);
  ASSERT_FALSE(calls.empty()) << out << err;

  struct Bound {
    const char* lpszName;
    double dPerVerification;  // at most
    const char* lpszWhy;
  };
  // The slack of a tenth of a call covers the housekeeping timer's calls and strace's attach.
  const Bound bounds[] = {
      {"getpid", 0, "nonces come from a buffer, not from a generator that checks for a fork"},
      {"ioctl", 0, "accepted sockets are non-blocking from the accept"},
      {"fcntl", 0, "accepted sockets are non-blocking from the accept"},
      {"accept", 0, "accept4 sets the flags"},
      {"accept4", 2.1, "the connection, and the empty backlog that ends a burst"},
      // asio's epoll is edge-triggered: each wait re-arms the descriptor.
      {"epoll_ctl", 5.1, "the registration, a re-arm for each wait (308, 310, the close) and the acceptor's"},
      // The next accept's event comes with the close's, or after it when the machine is busy.
      {"epoll_wait", 4.1, "the events of the three reads and of the accept"},
      {"recvfrom", 3, "308, 310 and the end of the stream"},
      {"sendto", 2, "309 and 311, each taken at once"},
      {"close", 1, "the connection"},
      {"write", 3, "one log write for each of the events with lines: 308, 310, the close"},
      {"getrandom", 0.1, "a refill of the nonces' buffer now and then"},
      {"writev", 0, "the log writes a batch at once"},
  };
  for (const Bound& b : bounds) {
    const auto it = calls.find(b.lpszName);
    const double dPer = it == calls.end() ? 0 : double(it->second) / kVerifications;
    EXPECT_LE(dPer, b.dPerVerification) << b.lpszName << ": " << b.lpszWhy << "\n" << Describe(calls);
  }
  long nAll = 0;
  for (const auto& entry : calls) nAll += entry.second;
  // The sum of the bounds: no other call is made per verification.
  EXPECT_LE(double(nAll) / kVerifications, 20.5) << Describe(calls);
}
