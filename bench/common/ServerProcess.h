// The reference server authserverd as a child process on a free loopback port, with the
// sample accounts or another accounts file. Its transcript goes to a file (a pipe nobody reads would stall it).
#pragma once

#include <sys/types.h>

#include <string>

namespace bench {

// The folder of the running executable, where the build puts every program and library.
std::string ExecutableDir();

class ServerProcess {
 public:
  // Starts bin/authserverd with the accounts file (the samples' when empty) and waits for its
  // "listening 127.0.0.1:PORT" line; exits the benchmark with a message when it does not come.
  explicit ServerProcess(const std::string& strTranscript, const std::string& strAccounts = "");
  ~ServerProcess();  // SIGTERM, then waits for it
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int Port() const { return m_nPort; }
  // CPU time the server has used so far (user and system), in microseconds.
  double CpuUs() const;

 private:
  pid_t m_pid = -1;
  int m_nPort = 0;
};

}  // namespace bench
