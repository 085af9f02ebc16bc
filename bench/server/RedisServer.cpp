#include "bench/server/RedisServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <hiredis/hiredis.h>

#include "bench/common/BenchMain.h"
#include "bench/common/SampleAccount.h"
#include "server/store/StoreKey.h"

namespace bench {
namespace {

int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  const bool bBound = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0;
  // Closing frees the number so that redis-server can bind it itself.
  close(fd);
  if (!bBound) Fail("no free port for redis-server");
  return ntohs(a.sin_port);
}

}  // namespace

RedisServer::RedisServer(const std::string& strLog) : m_nPort(FreePort()), m_strFiles(strLog) {
  const std::string port = std::to_string(m_nPort);
  const std::string password = "bench-" + port;
  std::ifstream sample(SamplePath("redis-users.acl"));
  std::stringstream users;
  users << sample.rdbuf();
  std::string acl = users.str();
  const size_t at = acl.find(">CHANGE-ME");
  if (at == std::string::npos) Fail("samples/redis-users.acl sets no password to change");
  acl.replace(at, 10, ">" + password);
  std::ofstream(m_strFiles + ".acl") << acl << "user default off\n";
  std::ofstream(m_strFiles + ".password") << password << "\n";
  std::string error;
  unlink((m_strFiles + ".key").c_str());
  if (!authsrv::StoreKey::MakeFile(m_strFiles + ".key", error)) Fail(error);
  const std::string aclFile = m_strFiles + ".acl";
  m_pid = fork();
  if (m_pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the benchmark
    const int fd = open(strLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    execlp("redis-server", "redis-server", "--port", port.c_str(), "--bind", "127.0.0.1", "--save", "",
           "--appendonly", "no", "--dir", "/tmp", "--aclfile", aclFile.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const timespec pause = {0, 10 * 1000 * 1000};
  for (int i = 0; i < 500; ++i) {
    std::ifstream in(strLog);
    std::stringstream all;
    all << in.rdbuf();
    if (all.str().find("Ready to accept connections") != std::string::npos) return;
    nanosleep(&pause, nullptr);  // start-up wait of the fixture, not a measured time
  }
  Fail("redis-server did not start (log: " + strLog + "; scripts/setup installs it)");
}

std::vector<std::string> RedisServer::LimitArgs() const {
  return {"--store", "redis://authsrv@127.0.0.1:" + std::to_string(m_nPort), "--store-password-file",
          m_strFiles + ".password"};
}

std::vector<std::string> RedisServer::ServerArgs() const {
  std::vector<std::string> args = LimitArgs();
  args.insert(args.end(), {"--store-key", m_strFiles + ".key"});
  return args;
}

double RedisServer::UsedMemory() const {
  std::string password;
  std::getline(std::ifstream(m_strFiles + ".password"), password);
  redisContext* c = redisConnect("127.0.0.1", m_nPort);
  auto* pAuth =
      c && !c->err ? static_cast<redisReply*>(redisCommand(c, "AUTH authsrv %s", password.c_str())) : nullptr;
  auto* pInfo = pAuth ? static_cast<redisReply*>(redisCommand(c, "INFO memory")) : nullptr;
  const std::string info =
      pInfo && pInfo->type == REDIS_REPLY_STRING ? std::string(pInfo->str, pInfo->len) : "";
  if (pInfo) freeReplyObject(pInfo);
  if (pAuth) freeReplyObject(pAuth);
  if (c) redisFree(c);
  const size_t at = info.find("\nused_memory:");
  if (at == std::string::npos) Fail("cannot read the memory Redis uses");
  return atof(info.c_str() + at + 13);
}

RedisServer::~RedisServer() {
  // kill with -1 or 0 would signal many processes instead of one.
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  int status = 0;
  waitpid(m_pid, &status, 0);
}

}  // namespace bench
