#include "RedisProcess.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <hiredis/hiredis.h>

#include <fstream>
#include <sstream>

namespace srvtest {
namespace {

const char kPassword[] = "pw-of-the-test";
const char kAdmin[] = "test-admin";
const char kAdminPassword[] = "admin-pw-of-the-test";

// Binding with port 0 makes the system choose a port, and getsockname reads it back before the
// socket is closed.
unsigned short FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n), 0);
  close(fd);
  return ntohs(a.sin_port);
}

// One command as the administrator on a connection of its own (see RedisProcess::Command).
std::vector<std::string> AdminCommand(unsigned short ushPort, const std::vector<std::string>& args);

void Flatten(const redisReply* r, std::vector<std::string>& out) {
  switch (r->type) {
    case REDIS_REPLY_ARRAY:
      for (size_t i = 0; i < r->elements; ++i) Flatten(r->element[i], out);
      break;
    case REDIS_REPLY_INTEGER:
      out.emplace_back(std::to_string(r->integer));
      break;
    case REDIS_REPLY_NIL:
      out.emplace_back();
      break;
    default:
      out.emplace_back(r->str, r->len);
      break;
  }
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::trunc);
  out << text;
  EXPECT_TRUE(out.good()) << path;
}

// The sample ACL with the test's password, an administrator for the test, the default user off.
std::string Users() {
  std::ifstream in(SRVTEST_SAMPLES "/redis-users.acl");
  std::stringstream sample;
  sample << in.rdbuf();
  std::string users = sample.str();
  const size_t at = users.find(">CHANGE-ME");
  EXPECT_NE(at, std::string::npos) << "samples/redis-users.acl sets no password to change";
  if (at != std::string::npos) users.replace(at, 10, std::string(">") + kPassword);
  return users + "user " + kAdmin + " on >" + kAdminPassword + " ~* &* +@all\nuser default off\n";
}

}  // namespace

RedisProcess::RedisProcess(std::vector<std::string> lstExtra)
    : m_ushPort(FreePort()), m_lstExtra(std::move(lstExtra)), m_key(authsrv::StoreKey::Random()) {
  // A store that loses its connection writes to a closed socket; that must not end the test.
  signal(SIGPIPE, SIG_IGN);
  char dir[] = "/tmp/authsrv-redis.XXXXXX";
  EXPECT_NE(mkdtemp(dir), nullptr);
  m_strDir = dir;
  WriteFile(m_strDir + "/users.acl", Users());
  WriteFile(PasswordFile(), std::string(kPassword) + "\n");
  rmdir((m_strDir + "/store.key").c_str());
  std::string error;
  EXPECT_TRUE(authsrv::StoreKey::MakeFile(KeyFile(), error)) << error;
  EXPECT_TRUE(authsrv::StoreKey::Load(KeyFile(), m_key, error)) << error;
  Start();
}

RedisProcess::~RedisProcess() {
  Stop();
  for (const char* name : {"/users.acl", "/password", "/store.key"}) unlink((m_strDir + name).c_str());
  rmdir(m_strDir.c_str());
}

std::string RedisProcess::Url() const { return "redis://authsrv@127.0.0.1:" + std::to_string(m_ushPort); }

std::vector<std::string> RedisProcess::ServerArgs() const {
  return {"--store", Url(), "--store-key", KeyFile(), "--store-password-file", PasswordFile()};
}

authsrv::RedisTarget RedisProcess::Target() const {
  authsrv::RedisTarget t;
  std::string error;
  EXPECT_TRUE(authsrv::ParseRedisUrl(Url(), t, error)) << error;
  t.strPassword = kPassword;
  return t;
}

void RedisProcess::Start() {
  const std::string server = SRVTEST_REDIS_SERVER;
  ASSERT_EQ(server.find("NOTFOUND"), std::string::npos) << "no redis-server (scripts/setup installs it)";
  std::vector<std::string> argv = {server,
                                   "--port",
                                   std::to_string(m_ushPort),
                                   "--bind",
                                   "127.0.0.1",
                                   "--save",
                                   "",
                                   "--appendonly",
                                   "no",
                                   "--dir",
                                   m_strDir,
                                   "--aclfile",
                                   m_strDir + "/users.acl"};
  argv.insert(argv.end(), m_lstExtra.begin(), m_lstExtra.end());
  m_pProcess = std::make_unique<ChildProcess>(argv);
  ASSERT_TRUE(m_pProcess->WaitOutput("Ready to accept connections"));
}

void RedisProcess::Stop() {
  if (!m_pProcess) return;
  m_pProcess->Signal(SIGCONT);
  m_pProcess->Signal(SIGTERM);
  std::string out, err;
  m_pProcess->Wait(out, err);
  m_pProcess.reset();
}

void RedisProcess::Kill() {
  m_pProcess->Signal(SIGKILL);
  std::string out, err;
  m_pProcess->Wait(out, err);
  m_pProcess.reset();
}

std::vector<std::string> RedisProcess::ReplicaArgs() const {
  return {"--replicaof",  "127.0.0.1",   std::to_string(m_ushPort), "--masteruser", kAdmin,
          "--masterauth", kAdminPassword};
}

void RedisProcess::Pause() { m_pProcess->Signal(SIGSTOP); }
void RedisProcess::Resume() { m_pProcess->Signal(SIGCONT); }

std::vector<std::string> RedisProcess::Command(const std::vector<std::string>& args) {
  return AdminCommand(m_ushPort, args);
}

namespace {

std::vector<std::string> AdminCommand(unsigned short ushPort, const std::vector<std::string>& args) {
  std::vector<std::string> out;
  redisContext* c = redisConnect("127.0.0.1", ushPort);
  EXPECT_TRUE(c && !c->err) << "Redis on port " << ushPort << " does not answer";
  if (!c || c->err) {
    if (c) redisFree(c);
    return out;
  }
  auto* login = static_cast<redisReply*>(redisCommand(c, "AUTH %s %s", kAdmin, kAdminPassword));
  EXPECT_TRUE(login && login->type != REDIS_REPLY_ERROR) << "the administrator cannot log in";
  if (login) freeReplyObject(login);
  std::vector<const char*> argv;
  std::vector<size_t> lengths;
  for (const std::string& a : args) {
    argv.push_back(a.data());
    lengths.push_back(a.size());
  }
  auto* r = static_cast<redisReply*>(redisCommandArgv(c, int(argv.size()), argv.data(), lengths.data()));
  EXPECT_NE(r, nullptr);
  if (r) {
    EXPECT_NE(r->type, REDIS_REPLY_ERROR) << std::string(r->str, r->len);
    Flatten(r, out);
    freeReplyObject(r);
  }
  redisFree(c);
  return out;
}

}  // namespace

size_t RedisProcess::UsedMemory() {
  const std::vector<std::string> info = Command({"INFO", "memory"});
  const std::string text = info.empty() ? std::string() : info[0];
  const size_t at = text.find("used_memory:");
  EXPECT_NE(at, std::string::npos) << text;
  return at == std::string::npos ? 0 : std::stoull(text.substr(at + 12));
}

SentinelProcess::SentinelProcess(const RedisProcess& primary, const std::string& strName)
    : m_ushPort(FreePort()) {
  const std::string sentinel = SRVTEST_REDIS_SENTINEL;
  EXPECT_EQ(sentinel.find("NOTFOUND"), std::string::npos) << "no redis-sentinel (scripts/setup installs it)";
  char dir[] = "/tmp/authsrv-sentinel.XXXXXX";
  EXPECT_NE(mkdtemp(dir), nullptr);
  m_strDir = dir;
  WriteFile(m_strDir + "/sentinel.conf",
            "port " + std::to_string(m_ushPort) + "\nbind 127.0.0.1\ndir " + m_strDir + "\n" +
                "sentinel monitor " + strName + " 127.0.0.1 " + std::to_string(primary.Port()) + " 2\n" +
                "sentinel down-after-milliseconds " + strName + " 500\n" + "sentinel failover-timeout " +
                strName + " 2000\n" + "sentinel auth-user " + strName + " " + kAdmin +
                "\nsentinel auth-pass " + strName + " " + kAdminPassword + "\nsentinel sentinel-user " +
                kAdmin + "\nsentinel sentinel-pass " + kAdminPassword + "\nuser " + kAdmin + " on >" +
                kAdminPassword + " ~* &* +@all\n" + "user authsrv on >" + kPassword +
                " -@all +sentinel|get-master-addr-by-name\nuser default off\n");
  m_pProcess =
      std::make_unique<ChildProcess>(std::vector<std::string>{sentinel, m_strDir + "/sentinel.conf"});
  EXPECT_TRUE(m_pProcess->WaitOutput("+monitor master " + strName));
}

SentinelProcess::~SentinelProcess() {
  m_pProcess->Signal(SIGTERM);
  std::string out, err;
  m_pProcess->Wait(out, err);
  m_pProcess.reset();
  unlink((m_strDir + "/sentinel.conf").c_str());
  rmdir(m_strDir.c_str());
}

std::vector<std::string> SentinelProcess::Command(const std::vector<std::string>& args) {
  return AdminCommand(m_ushPort, args);
}

RedisProcess& SharedRedis() {
  static RedisProcess redis;
  return redis;
}

std::unique_ptr<authsrv::RedisStore> ConnectedRedisStore(RedisProcess& redis,
                                                         const authsrv::AccountLimits& limits,
                                                         authsrv::Clock& clock, asio::io_context& io,
                                                         authsrv::Delayer& delayer, uint32_t nTimeoutMs) {
  redis.Command({"FLUSHALL"});
  auto store = std::make_unique<authsrv::RedisStore>(io, delayer, redis.Target(), redis.Key(), limits, clock,
                                                     nTimeoutMs);
  std::string error;
  EXPECT_TRUE(store->Connect(error)) << error;
  return store;
}

}  // namespace srvtest
