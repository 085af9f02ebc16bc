// A program a test starts, with its standard output and error collected by threads of their
// own, so that it never blocks on a full pipe. Killed and waited for by the destructor if it
// is still running.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace srvtest {

class ChildProcess {
 public:
  // argv[0] is the program's path.
  explicit ChildProcess(std::vector<std::string> argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return m_pid; }
  void Signal(int nSignal);
  // The next line of standard output, without its newline; empty once the output has ended.
  std::string ReadLine();
  // Waits until standard output holds the text n times (false after a guard against a hang).
  bool WaitOutput(const std::string& text, size_t n = 1);
  std::string Output();
  // Waits for the exit: its code, or -1 when a signal ended it; out and err get all of both.
  int Wait(std::string& out, std::string& err);

 private:
  void Collect(int fd, std::string& into, bool& bEnded);

  pid_t m_pid = 0;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::string m_strOut, m_strErr;
  bool m_bOutEnded = false, m_bErrEnded = false;
  size_t m_nReadTo = 0;  // what ReadLine has handed out
  std::thread m_outReader, m_errReader;
};

// The server program a test runs: authserverd of this build; or, when the environment names
// one in SRVTEST_WINDOWS_SERVER, a Windows build's authserverd.exe under the Wine runner that
// SRVTEST_WINE_RUN names (the windows preset runs the program tests so).
std::vector<std::string> ServerProgram();
bool ServerIsWindows();
// What stops it cleanly: SIGTERM, or SIGINT for the Windows console program (its Ctrl+C).
int ServerStopSignal();

// authserverd of the build, listening on a free loopback port, with the sample accounts and the
// arguments given; Port() is the port it reported.
class ServerChild : public ChildProcess {
 public:
  explicit ServerChild(const std::vector<std::string>& args);
  unsigned short Port() const { return m_ushPort; }

 private:
  unsigned short m_ushPort = 0;
};

}  // namespace srvtest
