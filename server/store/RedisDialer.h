// One attempt to reach a Redis ready for the store's scripts: through the sentinels, asked in
// turn, to the primary they name, when the target says so; logged in as the target's user; its
// eviction policy checked (failure budgets and request counts must not be dropped under memory
// pressure) and, through the sentinels, its role (a primary, not a replica); the scripts loaded.
// Every step is asynchronous, on the I/O context; the commands of one step leave together. The
// outcome comes to done once, from a callback of the attempt (or from Start, when the first
// connection cannot even begin); the dialer must then not be destroyed before that call has
// returned. Destroying it earlier abandons the attempt.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <asio/io_context.hpp>

#include "server/store/RedisLink.h"
#include "server/store/RedisUrl.h"

namespace authsrv {

class RedisDialer {
 public:
  struct Ready {
    std::unique_ptr<RedisLink> link;
    RedisNode node;                    // where it leads
    std::vector<std::string> lstShas;  // of the scripts, in their order
  };
  // The Redis reached, or null with the reason.
  using Done = std::function<void(Ready* pReady, const std::string& error)>;

  RedisDialer(asio::io_context& io, const RedisTarget& target, const std::vector<std::string>& lstScripts,
              Done done)
      : m_io(io), m_target(target), m_lstScripts(lstScripts), m_done(std::move(done)) {}
  void Start();

  // "Redis at HOST:PORT", for messages.
  static std::string Where(const RedisNode& node) { return "Redis at " + node.HostPort(); }

 private:
  void AskSentinel(size_t nAt);
  void Reach(const RedisNode& node);
  // Sends the login when there is one; its refusal goes to refused.
  void LogIn(RedisLink& link, std::function<void(const std::string& why)> refused);
  void Fail(const std::string& error);

  asio::io_context& m_io;
  const RedisTarget& m_target;
  const std::vector<std::string>& m_lstScripts;
  Done m_done;
  bool m_bOver = false;
  std::unique_ptr<RedisLink> m_pSentinel;
  std::string m_strSentinelErrors;  // of the sentinels asked so far
  std::string m_strLoginError;
  Ready m_ready;
};

}  // namespace authsrv
