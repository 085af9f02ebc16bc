// Linux: DebugBreak raises SIGTRAP; the handler counts it and returns, so raise() returns.
#include <signal.h>

#include <atomic>
#include <mutex>

#include "support/TrapHandler.h"

namespace mosri_test {
namespace {

std::atomic<int> g_nTraps{0};
std::mutex g_lock;
int g_nUsers = 0;
struct sigaction g_previous;

void OnTrap(int) { g_nTraps.fetch_add(1); }

}  // namespace

void TrapHandlerInstall() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_nUsers++ > 0) return;
  struct sigaction action = {};
  action.sa_handler = OnTrap;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTRAP, &action, &g_previous);
}

void TrapHandlerRemove() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (--g_nUsers == 0) sigaction(SIGTRAP, &g_previous, nullptr);
}

int TrapHandlerCount() { return g_nTraps.load(); }

}  // namespace mosri_test
