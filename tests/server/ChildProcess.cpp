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
  EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0) << argv[0];
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  outReader = std::thread([this, fd = out[0]] { Collect(fd, strOut, bOutEnded); });
  errReader = std::thread([this, fd = err[0]] { Collect(fd, strErr, bErrEnded); });
}

ChildProcess::~ChildProcess() {
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  if (outReader.joinable()) outReader.join();
  if (errReader.joinable()) errReader.join();
}

void ChildProcess::Collect(int fd, std::string& into, bool& bEnded) {
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
    std::lock_guard<std::mutex> hold(lock);
    into.append(buf, static_cast<size_t>(n));
    changed.notify_all();
  }
  close(fd);
  std::lock_guard<std::mutex> hold(lock);
  bEnded = true;
  changed.notify_all();
}

void ChildProcess::Signal(int nSignal) {
  if (pid > 0) kill(pid, nSignal);
}

std::string ChildProcess::ReadLine() {
  std::unique_lock<std::mutex> hold(lock);
  changed.wait_for(hold, kHangGuard, [&] { return strOut.find('\n', nReadTo) != std::string::npos || bOutEnded; });
  const size_t end = strOut.find('\n', nReadTo);
  if (end == std::string::npos) return std::string();
  std::string line = strOut.substr(nReadTo, end - nReadTo);
  nReadTo = end + 1;
  return line;
}

bool ChildProcess::WaitOutput(const std::string& text, size_t n) {
  std::unique_lock<std::mutex> hold(lock);
  const bool bFound = changed.wait_for(hold, kHangGuard, [&] {
    size_t nFound = 0;
    for (size_t at = strOut.find(text); at != std::string::npos; at = strOut.find(text, at + 1)) ++nFound;
    return nFound >= n;
  });
  EXPECT_TRUE(bFound) << "not in the output " << n << " times: " << text << "\n" << strOut << strErr;
  return bFound;
}

std::string ChildProcess::Output() {
  std::lock_guard<std::mutex> hold(lock);
  return strOut;
}

int ChildProcess::Wait(std::string& out, std::string& err) {
  int status = 0;
  waitpid(pid, &status, 0);
  pid = 0;
  outReader.join();
  errReader.join();
  out = strOut;
  err = strErr;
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
  if (colon != std::string::npos) ushPort = static_cast<unsigned short>(atoi(first.c_str() + colon + 1));
}

}  // namespace srvtest
