#include "bench/common/ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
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
  // readlink adds no terminator, so the length comes from n; a failed call gives an empty string.
  std::string exe(path.data(), n > 0 ? size_t(n) : 0);
  return exe.substr(0, exe.rfind('/'));
}

ServerProcess::ServerProcess(const std::string& strTranscript, const std::vector<std::string>& lstArgs,
                             const char* lpszProgram) {
  const std::string server = ExecutableDir() + "/" + lpszProgram;
  std::vector<std::string> args = {server, "--listen", "127.0.0.1:0", "--accounts",
                                   SamplePath("accounts.ini")};
  args.insert(args.end(), lstArgs.begin(), lstArgs.end());  // a later --accounts wins
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  m_pid = fork();
  if (m_pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the benchmark, however it ends
    const int fd = open(strTranscript.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    execv(server.c_str(), argv.data());
    _exit(127);
  }
  const timespec pause = {0, 10 * 1000 * 1000};
  for (int i = 0; i < 500 && m_pid > 0 && m_nPort == 0; ++i) {
    std::ifstream in(strTranscript);
    std::string line;
    if (std::getline(in, line) && line.rfind("listening ", 0) == 0 && line.find(':') != std::string::npos)
      m_nPort = atoi(line.c_str() + line.rfind(':') + 1);
    else nanosleep(&pause, nullptr);  // start-up wait of the fixture, not a measured time
  }
  if (m_nPort == 0) {
    fprintf(stderr, "bench: %s did not start (transcript: %s)\n", server.c_str(), strTranscript.c_str());
    exit(2);
  }
}

std::vector<std::string> OneAccountLoad() {
  return {"--verify-limit", "1000000", "--sessions-per-account", "1000000", "--peer-limit", "1000000"};
}

double CpuUsOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  // Fields after the command name in parentheses: state is field 3, utime 14, stime 15.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  unsigned long long nUser = 0, nSystem = 0;
  // Counting starts at 3 because the stream begins after the command name, which may itself hold
  // spaces.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) nUser = std::stoull(field);
    if (i == 15) nSystem = std::stoull(field);
  }
  // Clock ticks become microseconds: 7 ticks at 100 per second are 70000.
  return double(nUser + nSystem) * 1e6 / double(sysconf(_SC_CLK_TCK));
}

ServerProcess::~ServerProcess() {
  // kill with 0 or -1 would signal a whole group of processes instead of one child.
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  int status = 0;
  waitpid(m_pid, &status, 0);
}

}  // namespace bench
