// The authserverd program: its command line, its first output line, a verification through
// it, a clean stop on SIGTERM, and a log that keeps the secrets out.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Loopback.h"
#include "RedisProcess.h"
#include "server/store/StoreKey.h"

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
  Child server({"--listen", "127.0.0.1:0", "--accounts=" + kAccounts, "--fault=late:0@310x1",
                "--failure-limit=2", "--session-life", "60"});
  const std::string first = server.ReadLine();
  ASSERT_EQ(first.compare(0, 20, "listening 127.0.0.1:"), 0) << first;
  const int port = atoi(first.c_str() + 20);
  ASSERT_GT(port, 0);

  EXPECT_TRUE(Verify(static_cast<unsigned short>(port)));

  server.Signal(SIGTERM);
  std::string out, err;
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
  char dir[] = "/tmp/authserverd-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string bad = std::string(dir) + "/bad.ini";
  std::ofstream(bad) << "[10001]\nlogin_key = 00\n";
  const std::string key = std::string(dir) + "/store.key";
  {
    Child make({"--make-store-key", key});
    std::string out, err;
    ASSERT_EQ(make.Wait(out, err), 0) << err;
  }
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
      {{"--accounts", kAccounts, "--fault=never@308", "--fault=tamper@308"},
       64,
       "only one --fault per command (308)"},
      {{"--accounts", kAccounts, "--replay-window", "0"},
       64,
       "--replay-window must be a number from 1 to 604800, not 0"},
      {{"--accounts", kAccounts, "--failure-limit=x"}, 64, "--failure-limit must be a number from 1"},
      {{"--accounts", kAccounts, "--locked-result", "1"},
       64,
       "--locked-result must be a number from 2 to 4294967295"},
      {{"--accounts", kAccounts, "--verify-limit"}, 64, "missing value after --verify-limit"},
      {{"--accounts", kAccounts, "--nonce-memory", "299"},
       64,
       "--nonce-memory must be at least --replay-window"},
      {{"--accounts", kAccounts, "--session-life=7200"},
       64,
       "--session-id-memory must be at least --session-life"},
      {{"--accounts", kAccounts, "--peer-limit", "0"},
       64,
       "--peer-limit must be a number from 1 to 1000000, not 0"},
      {{"--accounts", kAccounts, "--store", "redis"},
       64,
       "--store: memory or expected redis://[USER[:PASSWORD]@]HOST:PORT"},
      {{"--accounts", kAccounts, "--store=redis://127.0.0.1:1"},
       64,
       "--store-key FILE is required with a Redis store"},
      {{"--accounts", kAccounts, "--store=redis://127.0.0.1:1", "--store-key", key},
       1,
       "cannot use the store: Redis at 127.0.0.1:1: Connection refused"},
      {{"--accounts", kAccounts, "--store=redis://127.0.0.1:1", "--store-key", bad},
       1,
       "bad.ini is not 32 bytes"},
      {{"--accounts", kAccounts, "--store=redis://127.0.0.1:1", "--store-key", std::string(dir) + "/none"},
       1,
       "cannot read the store key"},
      {{"--accounts", kAccounts, "--store=redis://u:pw@127.0.0.1:1", "--store-key", key,
        "--store-password-file", key},
       1,
       "the Redis password is given twice"},
      {{"--accounts", kAccounts, "--store=redis://u@127.0.0.1:1", "--store-key", key, "--store-password-file",
        std::string(dir) + "/none"},
       1,
       "cannot read the Redis password from"},
      {{"--make-store-key", key}, 1, "cannot make the store key"},
      {{"--accounts", bad}, 1, "bad.ini:2: login_key has 1 bytes"},
      {{"--accounts", std::string(dir) + "/none.ini"}, 1, "cannot read the accounts file"},
      {{"--accounts", kAccounts, "--listen", "192.0.2.1:0"}, 1, "cannot listen on 192.0.2.1:0"},
      {{"--accounts", kAccounts, "--metrics", "localhost"}, 64, "--metrics: expected ADDR:PORT"},
      {{"--accounts", kAccounts, "--listen", "127.0.0.1:0", "--metrics", "192.0.2.1:0"},
       1,
       "cannot serve metrics on 192.0.2.1:0"},
  };
  for (const Case& c : cases) {
    Child child(c.args);
    std::string out, err;
    EXPECT_EQ(child.Wait(out, err), c.nExit) << c.pszOut;
    EXPECT_NE((c.nExit == 0 ? out : err).find(c.pszOut), std::string::npos) << c.pszOut << "\n" << out << err;
  }
  remove(bad.c_str());
  remove(key.c_str());
  rmdir(dir);
}

TEST(Program, MakesAStoreKeyOnlyItsOwnerReads) {
  char dir[] = "/tmp/authserverd-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string key = std::string(dir) + "/store.key";
  Child make({"--make-store-key", key});
  std::string out, err;
  ASSERT_EQ(make.Wait(out, err), 0) << err;
  struct stat st {};
  ASSERT_EQ(stat(key.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream in(key);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text.size(), 64u);
  EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
  authsrv::StoreKey loaded;
  std::string error;
  EXPECT_TRUE(authsrv::StoreKey::Load(key, loaded, error)) << error;
  remove(key.c_str());
  rmdir(dir);
}

// However the password is given, the server logs in with it, and neither its log nor, once it
// has started, its command line shows it.
TEST(Program, LogsInToRedisWithAPasswordNobodyElseSees) {
  RedisProcess redis;
  std::ifstream in(redis.PasswordFile());
  std::string password;
  std::getline(in, password);
  const std::string withPassword =
      "redis://authsrv:" + password + "@127.0.0.1:" + std::to_string(redis.Port());
  struct Case {
    const char* pszName;
    std::vector<std::string> args;
    bool bEnvironment;
  };
  const Case cases[] = {
      {"from a file", redis.ServerArgs(), false},
      {"from the environment", {"--store", redis.Url(), "--store-key", redis.KeyFile()}, true},
      {"in the URL", {"--store", withPassword, "--store-key", redis.KeyFile()}, false},
      {"in the URL after =", {"--store=" + withPassword, "--store-key", redis.KeyFile()}, false},
  };
  const char kVariable[] = "AUTHSRV_STORE_PASSWORD";  // as the usage text and docs/server.md name it
  for (const Case& c : cases) {
    if (c.bEnvironment) setenv(kVariable, password.c_str(), 1);
    ServerChild server(c.args);
    unsetenv(kVariable);
    EXPECT_TRUE(Verify(server.Port())) << c.pszName;
    std::ifstream cmdline("/proc/" + std::to_string(server.Pid()) + "/cmdline");
    std::stringstream shown;
    shown << cmdline.rdbuf();
    EXPECT_EQ(shown.str().find(password), std::string::npos) << c.pszName;
    server.Signal(SIGTERM);
    std::string out, err;
    EXPECT_EQ(server.Wait(out, err), 0) << c.pszName << ": " << err;
    EXPECT_NE(out.find("store redis://authsrv@127.0.0.1:"), std::string::npos) << out;
    EXPECT_EQ((out + err).find(password), std::string::npos) << c.pszName;
    EXPECT_EQ(err.find("can be read by other users") != std::string::npos,
              c.args[0].find(password) != std::string::npos || c.args[1].find(password) != std::string::npos)
        << c.pszName << ": " << err;
  }

  // A wrong password stops the start, saying so.
  Child wrong({"--accounts", kAccounts, "--store",
               "redis://authsrv:not-it@127.0.0.1:" + std::to_string(redis.Port()), "--store-key",
               redis.KeyFile()});
  std::string out, err;
  EXPECT_EQ(wrong.Wait(out, err), 1);
  EXPECT_NE(err.find("cannot use the store: Redis at 127.0.0.1:" + std::to_string(redis.Port()) +
                     ": the login of user authsrv was refused"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("not-it"), std::string::npos) << err;
}

TEST(Program, RaisesItsDescriptorLimitToTheHardLimit) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = std::min<rlim_t>(64, saved.rlim_max);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  Child server(
      {"--listen", "127.0.0.1:0", "--accounts", kAccounts, "--peer-limit", "9"});  // inherits the low limit
  setrlimit(RLIMIT_NOFILE, &saved);
  std::string line;
  for (int i = 0; i < 3 && line.find("descriptor limit") == std::string::npos; ++i) line = server.ReadLine();
  const std::string hard = saved.rlim_max == RLIM_INFINITY ? "unlimited" : std::to_string(saved.rlim_max);
  EXPECT_NE(line.find("descriptor limit " + hard + ": at most "), std::string::npos) << line;
  EXPECT_NE(line.find(" connections, 9 from one address"), std::string::npos) << line;
  server.Signal(SIGTERM);
  std::string out, err;
  EXPECT_EQ(server.Wait(out, err), 0) << err;
}
