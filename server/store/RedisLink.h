// One connection to a Redis (or a sentinel), on the I/O context: commands go out with the
// others of the same turn of the loop, in one write, and each reply comes to the callback of its
// command, in the order the commands were given. When the connection fails, the replies still
// due come as none, with the reason; then lost is called. Destroying the link closes it at once,
// and the replies still due never come, so it may be destroyed anywhere, in its own callbacks
// too. Not thread-safe: used from the I/O thread.
#pragma once

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <asio/io_context.hpp>

struct redisReply;

namespace authsrv {

class RedisLink {
 public:
  // The reply, or null with the reason none came (the connection failed or was lost first).
  using Reply = std::function<void(const redisReply* pReply, const std::string& error)>;
  using Lost = std::function<void(const std::string& error)>;

  // Begins to connect (a host name is looked up at once, which may block); null with the
  // reason when it cannot begin.
  static std::unique_ptr<RedisLink> Open(asio::io_context& io, const std::string& strHost, uint16_t ushPort,
                                         std::string& error);
  ~RedisLink();
  RedisLink(const RedisLink&) = delete;
  RedisLink& operator=(const RedisLink&) = delete;

  // Sends with this turn's others; false (and no reply) when the connection is gone.
  bool Command(const std::vector<std::string>& args, Reply reply);

  struct State;  // of the connection, shared with the callbacks hiredis still holds
  // lost is called once, when the connection fails by itself (not when the link is destroyed).
  void OnLost(Lost lost);

 private:
  explicit RedisLink(std::shared_ptr<State> state) : m_pState(std::move(state)) {}
  std::shared_ptr<State> m_pState;
};

}  // namespace authsrv
