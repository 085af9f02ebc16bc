// The authserverd program: its command line, its first output line, a verification through
// it, a clean stop on SIGTERM, and a log that keeps the secrets out.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Loopback.h"

using namespace srvtest;

namespace {

// authserverd of the build with the arguments as given.
class Child : public ChildProcess {
 public:
  explicit Child(std::vector<std::string> args) : ChildProcess(WithProgram(std::move(args))) {}

 private:
  // Static because it runs while the base class is being constructed, before this object has any
  // state of its own.
  static std::vector<std::string> WithProgram(std::vector<std::string> args) {
    args.insert(args.begin(), SRVTEST_AUTHSERVERD);
    return args;
  }
};

const std::string kAccounts = SRVTEST_SAMPLES "/accounts.ini";

}  // namespace

TEST(Program, RunsAVerificationAndStopsOnSigterm) {
  // Options are given both as --name=value and as --name value, so both spellings are covered. A
  // delay of 0 takes the path of the late fault without slowing the test.
  Child server({"--listen", "127.0.0.1:0", "--accounts=" + kAccounts, "--fault=late:0@310x1", "--failure-limit=2",
                "--session-life", "60"});
  const std::string first = server.ReadLine();
  // The prefix is 20 characters long, so the port the system picked starts at offset 20. This line
  // is the only place the test can learn it from.
  ASSERT_EQ(first.compare(0, 20, "listening 127.0.0.1:"), 0) << first;
  const int port = atoi(first.c_str() + 20);
  ASSERT_GT(port, 0);

  const Login l = SampleLogin10001();
  RawClient c(static_cast<unsigned short>(port));
  const Bytes ask = Packet(l, Body308(l.dwUin));
  c.Send(ask);
  Reply info;
  ASSERT_TRUE(ReadReply(c.ReadPacket(), ask, l, info));
  const Bytes answer = Packet(l, Body310(l.dwUin, info.ushSourceId, info.ushDestinationId, RightAnswers10001()));
  c.Send(answer);
  Reply verdict;
  ASSERT_TRUE(ReadReply(c.ReadPacket(), answer, l, verdict));
  EXPECT_EQ(verdict.ulResult, 0u);

  server.Signal(SIGTERM);
  std::string out, err;
  // The log is searched only after the program has ended, so late lines such as the one about the
  // signal are in it.
  EXPECT_EQ(server.Wait(out, err), 0) << err;
  for (const char* line : {"8 accounts from", "fault late:0@310 on the first 1", "connected from 127.0.0.1:",
                           "request 308 UIN 10001", "reply 309 UIN 10001: 5 items", "request 310 UIN 10001",
                           "fault late:0@310", "reply 311 UIN 10001: verified", "stopping on signal 15"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  // Nothing of the account's secrets: login key, key text, signature, signature key, answers.
  for (const char* secret : {"00112233445566778899AABBCCDDEEFF", "Hex:", "GAME-SIG", "47414D45", "5350504B",
                             "SPPKEY", "王芳", "北京", "482915", "A1B2C3D4", "888888"})
    EXPECT_EQ(out.find(secret), std::string::npos) << secret;
}

TEST(Program, CommandLineFaults) {
  struct Case {
    std::vector<std::string> args;
    int nExit;
    const char* pszOut;  // on stdout for exit 0, else on stderr
  };
  // mkdtemp writes the final name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char dir[] = "/tmp/authserverd-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string bad = std::string(dir) + "/bad.ini";
  std::ofstream(bad) << "[10001]\nlogin_key = 00\n";
  // Exit code 64 marks a faulty command line, and 1 a correct one whose file, store or address
  // cannot be used. The cases with 299 and 7200 each give one option of a pair and break the rule
  // against the other's default. The Redis case needs nothing to be listening on port 1.
  const Case cases[] = {
      {{"--help"}, 0, "Usage: authserverd --accounts FILE"},
      {{}, 64, "--accounts FILE is required"},
      {{"--accounts"}, 64, "missing value after --accounts"},
      {{"--accounts", kAccounts, "--verbose"}, 64, "unknown argument --verbose"},
      {{"--accounts", kAccounts, "--listen", "localhost"}, 64, "--listen: expected ADDR:PORT"},
      {{"--accounts", kAccounts, "--listen", "127.0.0.1:70000"}, 64, "--listen: expected ADDR:PORT"},
      {{"--accounts", kAccounts, "--fault=slow@308"}, 64, "bad fault slow@308"},
      {{"--accounts", kAccounts, "--fault=late@308"}, 64, "fault late takes a number"},
      {{"--accounts", kAccounts, "--fault=never:3@308"}, 64, "fault never takes no value"},
      {{"--accounts", kAccounts, "--fault=never@309"}, 64, "bad fault never@309"},
      {{"--accounts", kAccounts, "--fault=never@308x0"}, 64, "the count after x must be a number from 1"},
      {{"--accounts", kAccounts, "--fault=never@308", "--fault=tamper@308"}, 64, "only one --fault per command (308)"},
      {{"--accounts", kAccounts, "--replay-window", "0"}, 64, "--replay-window must be a number from 1 to 604800, not 0"},
      {{"--accounts", kAccounts, "--failure-limit=x"}, 64, "--failure-limit must be a number from 1"},
      {{"--accounts", kAccounts, "--locked-result", "1"}, 64, "--locked-result must be a number from 2 to 4294967295"},
      {{"--accounts", kAccounts, "--verify-limit"}, 64, "missing value after --verify-limit"},
      {{"--accounts", kAccounts, "--nonce-memory", "299"}, 64, "--nonce-memory must be at least --replay-window"},
      {{"--accounts", kAccounts, "--session-life=7200"}, 64, "--session-id-memory must be at least --session-life"},
      {{"--accounts", kAccounts, "--peer-limit", "0"}, 64, "--peer-limit must be a number from 1 to 1000000, not 0"},
      {{"--accounts", kAccounts, "--store", "redis"}, 64, "--store: memory or expected redis://HOST:PORT, not redis"},
      {{"--accounts", kAccounts, "--store=redis://127.0.0.1:1"}, 1, "cannot reach the store: Redis at 127.0.0.1:1: Connection refused"},
      {{"--accounts", bad}, 1, "bad.ini:2: login_key has 1 bytes"},
      {{"--accounts", std::string(dir) + "/none.ini"}, 1, "cannot read the accounts file"},
      {{"--accounts", kAccounts, "--listen", "192.0.2.1:0"}, 1, "cannot listen on 192.0.2.1:0"},
  };
  for (const Case& c : cases) {
    Child child(c.args);
    std::string out, err;
    // Wait also collects both output streams, so it must come before the text is searched.
    EXPECT_EQ(child.Wait(out, err), c.nExit) << c.pszOut;
    EXPECT_NE((c.nExit == 0 ? out : err).find(c.pszOut), std::string::npos) << c.pszOut << "\n" << out << err;
  }
  // rmdir removes only an empty directory, so the file goes first. The none.ini of the cases is
  // never created.
  remove(bad.c_str());
  rmdir(dir);
}

TEST(Program, RaisesItsDescriptorLimitToTheHardLimit) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  // The soft limit may not exceed the hard one, so a hard limit below 64 is used as it is. With a
  // hard limit of 4096 the child starts at 64 and must report 4096.
  low.rlim_cur = std::min<rlim_t>(64, saved.rlim_max);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  Child server({"--listen", "127.0.0.1:0", "--accounts", kAccounts, "--peer-limit", "9"});  // inherits the low limit
  // The child keeps the limit it started with, so the test process can take its own back at once.
  setrlimit(RLIMIT_NOFILE, &saved);
  std::string line;
  // The wanted line may come after others, so up to three are read. If none matches, the last one
  // read is shown by the failures below.
  for (int i = 0; i < 3 && line.find("descriptor limit") == std::string::npos; ++i) line = server.ReadLine();
  // An infinite hard limit is a special value whose digits would mean nothing, so the program is
  // expected to print a word for it.
  const std::string hard = saved.rlim_max == RLIM_INFINITY ? "unlimited" : std::to_string(saved.rlim_max);
  EXPECT_NE(line.find("descriptor limit " + hard + ": at most "), std::string::npos) << line;
  EXPECT_NE(line.find(" connections, 9 from one address"), std::string::npos) << line;
  server.Signal(SIGTERM);
  std::string out, err;
  EXPECT_EQ(server.Wait(out, err), 0) << err;
}
