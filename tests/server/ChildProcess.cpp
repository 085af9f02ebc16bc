#include "ChildProcess.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

extern char** environ;

namespace srvtest {
namespace {
const auto kHangGuard = std::chrono::seconds(30);  // only a guard; no test depends on it
}  // namespace

ChildProcess::ChildProcess(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2], err[2];
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  EXPECT_EQ(posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ), 0) << argv[0];
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  m_outReader = std::thread([this, fd = out[0]] { Collect(fd, m_strOut, m_bOutEnded); });
  m_errReader = std::thread([this, fd = err[0]] { Collect(fd, m_strErr, m_bErrEnded); });
}

ChildProcess::~ChildProcess() {
  if (m_pid > 0) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  if (m_outReader.joinable()) m_outReader.join();
  if (m_errReader.joinable()) m_errReader.join();
}

void ChildProcess::Collect(int fd, std::string& into, bool& bEnded) {
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
    std::lock_guard<std::mutex> hold(m_mutex);
    into.append(buf, static_cast<size_t>(n));
    m_changed.notify_all();
  }
  close(fd);
  std::lock_guard<std::mutex> hold(m_mutex);
  bEnded = true;
  m_changed.notify_all();
}

void ChildProcess::Signal(int nSignal) {
  if (m_pid > 0) kill(m_pid, nSignal);
}

std::string ChildProcess::ReadLine() {
  std::unique_lock<std::mutex> hold(m_mutex);
  m_changed.wait_for(hold, kHangGuard,
                     [&] { return m_strOut.find('\n', m_nReadTo) != std::string::npos || m_bOutEnded; });
  const size_t end = m_strOut.find('\n', m_nReadTo);
  if (end == std::string::npos) return std::string();
  std::string line = m_strOut.substr(m_nReadTo, end - m_nReadTo);
  m_nReadTo = end + 1;
  return line;
}

bool ChildProcess::WaitOutput(const std::string& text, size_t n) {
  std::unique_lock<std::mutex> hold(m_mutex);
  const bool bFound = m_changed.wait_for(hold, kHangGuard, [&] {
    size_t nFound = 0;
    for (size_t at = m_strOut.find(text); at != std::string::npos; at = m_strOut.find(text, at + 1)) ++nFound;
    return nFound >= n;
  });
  EXPECT_TRUE(bFound) << "not in the output " << n << " times: " << text << "\n" << m_strOut << m_strErr;
  return bFound;
}

std::string ChildProcess::Output() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_strOut;
}

int ChildProcess::Wait(std::string& out, std::string& err) {
  int status = 0;
  waitpid(m_pid, &status, 0);
  m_pid = 0;
  m_outReader.join();
  m_errReader.join();
  out = m_strOut;
  err = m_strErr;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> ServerProgram() {
  if (!ServerIsWindows()) return {SRVTEST_AUTHSERVERD};
  const char* pszRunner = getenv("SRVTEST_WINE_RUN");
  return {pszRunner ? pszRunner : "wine", getenv("SRVTEST_WINDOWS_SERVER")};
}

bool ServerIsWindows() { return getenv("SRVTEST_WINDOWS_SERVER") != nullptr; }

int ServerStopSignal() { return ServerIsWindows() ? SIGINT : SIGTERM; }

namespace {
std::vector<std::string> ServerArgs(const std::vector<std::string>& args) {
  std::vector<std::string> all = ServerProgram();
  for (const char* pszArg : {"--listen", "127.0.0.1:0", "--accounts", SRVTEST_SAMPLES "/accounts.ini"})
    all.emplace_back(pszArg);
  all.insert(all.end(), args.begin(), args.end());
  return all;
}
}  // namespace

ServerChild::ServerChild(const std::vector<std::string>& args) : ChildProcess(ServerArgs(args)) {
  const std::string first = ReadLine();
  const size_t colon = first.rfind(':');
  EXPECT_EQ(first.compare(0, 10, "listening "), 0) << first << Output();
  if (colon != std::string::npos) m_ushPort = static_cast<unsigned short>(atoi(first.c_str() + colon + 1));
}

}  // namespace srvtest
