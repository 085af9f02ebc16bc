#include "bench/common/ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "bench/common/SampleAccount.h"

namespace bench {

std::string ExecutableDir() {
  std::vector<char> path(4096);
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  std::string exe(path.data(), n > 0 ? size_t(n) : 0);
  return exe.substr(0, exe.rfind('/'));
}

ServerProcess::ServerProcess(const std::string& strTranscript, const std::string& strAccounts) {
  const std::string server = ExecutableDir() + "/authserverd";
  const std::string accounts = strAccounts.empty() ? SamplePath("accounts.ini") : strAccounts;
  m_pid = fork();
  if (m_pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the benchmark, however it ends
    const int fd = open(strTranscript.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    execl(server.c_str(), server.c_str(), "--listen", "127.0.0.1:0", "--accounts", accounts.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  const timespec pause = {0, 10 * 1000 * 1000};
  for (int i = 0; i < 500 && m_pid > 0 && m_nPort == 0; ++i) {
    std::ifstream in(strTranscript);
    std::string line;
    if (std::getline(in, line) && line.rfind("listening ", 0) == 0 && line.find(':') != std::string::npos)
      m_nPort = atoi(line.c_str() + line.rfind(':') + 1);
    else
      nanosleep(&pause, nullptr);  // start-up wait of the fixture, not a measured time
  }
  if (m_nPort == 0) {
    fprintf(stderr, "bench: %s did not start (transcript: %s)\n", server.c_str(), strTranscript.c_str());
    exit(2);
  }
}

double ServerProcess::CpuUs() const {
  std::ifstream in("/proc/" + std::to_string(m_pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  // Fields after the command name in parentheses: state is field 3, utime 14, stime 15.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  unsigned long long nUser = 0, nSystem = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) nUser = std::stoull(field);
    if (i == 15) nSystem = std::stoull(field);
  }
  return double(nUser + nSystem) * 1e6 / double(sysconf(_SC_CLK_TCK));
}

ServerProcess::~ServerProcess() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  int status = 0;
  waitpid(m_pid, &status, 0);
}

}  // namespace bench
