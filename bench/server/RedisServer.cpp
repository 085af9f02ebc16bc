/*
 * Runs redis-server as a child process for the lifetime of one object. The constructor picks a
 * port, forks, sends the child's output to the log and polls that log for the ready line. The
 * destructor ends the child and reaps it.
 */
#include "bench/server/RedisServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "bench/common/BenchMain.h"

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

RedisServer::RedisServer(const std::string& strLog) : m_nPort(FreePort()) {
  const std::string port = std::to_string(m_nPort);
  m_pid = fork();
  if (m_pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the benchmark
    const int fd = open(strLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    execlp("redis-server", "redis-server", "--port", port.c_str(), "--bind", "127.0.0.1", "--save", "",
           "--appendonly", "no", "--dir", "/tmp", static_cast<char*>(nullptr));
    // Reached only if execlp fails; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  const timespec pause = {0, 10 * 1000 * 1000};
  // 500 tries with 10 ms pauses wait about 5 s.
  for (int i = 0; i < 500; ++i) {
    std::ifstream in(strLog);
    std::stringstream all;
    all << in.rdbuf();
    if (all.str().find("Ready to accept connections") != std::string::npos) return;
    nanosleep(&pause, nullptr);  // start-up wait of the fixture, not a measured time
  }
  Fail("redis-server did not start (log: " + strLog + "; scripts/setup installs it)");
}

RedisServer::~RedisServer() {
  // kill with -1 or 0 would signal many processes instead of one.
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  int status = 0;
  waitpid(m_pid, &status, 0);
}

}  // namespace bench
