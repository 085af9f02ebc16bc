// The reference server authserverd (or another program of the build that takes the same
// --listen and --accounts and says where it listens the same way) as a child process on a free
// loopback port, with the sample accounts unless the arguments name others. Its transcript goes
// to a file (a pipe nobody reads would stall it).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

// The folder of the running executable, where the build puts every program and library.
std::string ExecutableDir();

// Arguments for a server that the sample account verifies with many times a second, far past
// what the server lets one player do: the per-account limits raised, and room for every
// connection from this machine.
std::vector<std::string> OneAccountLoad();

// CPU time a process has used so far (user and system), in microseconds.
double CpuUsOf(pid_t pid);

class ServerProcess {
 public:
  // Starts bin/<lpszProgram> with the arguments added (a later --listen or --accounts wins) and
  // waits for its "listening ADDR:PORT" line; exits the benchmark with a message when it does
  // not come.
  explicit ServerProcess(const std::string& strTranscript, const std::vector<std::string>& lstArgs = {},
                         const char* lpszProgram = "authserverd");
  ~ServerProcess();  // SIGTERM, then waits for it
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  int Port() const { return m_nPort; }
  // CPU time the server has used so far (user and system), in microseconds.
  double CpuUs() const { return CpuUsOf(m_pid); }

 private:
  pid_t m_pid = -1;
  int m_nPort = 0;
};

}  // namespace bench
