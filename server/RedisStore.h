// The store in Redis (--store redis://HOST:PORT), shared by every instance that names the same
// Redis. Each decision is one server-side script over the keys of one UIN, so it is atomic
// across instances and costs one round trip, and every key carries its own expiry (Redis's clock decides, the same for
// all instances). The signature key and the answers are never stored: a reply is kept as its
// short record.
//
// The connection is made at start and again when it breaks. A request that finds it broken
// (Redis restarted) reconnects at once; a Redis that does not answer within the time-out is not
// tried again for a second, so that it costs at most one request its time-out each second.
// Holds a reference to the clock, which outlives it. Not thread-safe: used from the server's one
// I/O thread.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "server/Clock.h"
#include "server/Limits.h"
#include "server/Store.h"

struct redisContext;
struct redisReply;

namespace authsrv {

// "redis://HOST:PORT" (HOST a name or an address, IPv6 in brackets); false with a message.
bool ParseRedisUrl(const std::string& strUrl, std::string& strHost, uint16_t& ushPort, std::string& error);

class RedisStore : public Store {
 public:
  RedisStore(std::string strHost, uint16_t ushPort, const AccountLimits& limits, Clock& clock,
             uint32_t nTimeoutMs);
  ~RedisStore() override;
  RedisStore(const RedisStore&) = delete;
  RedisStore& operator=(const RedisStore&) = delete;

  // Connects and loads the scripts; false with the reason.
  bool Connect(std::string& error);

  bool Decide(const Request308& request, Decision& out, std::string& error) override;
  bool Decide(const Request310& request, Decision& out, std::string& error) override;

 private:
  struct ReplyCloser {
    void operator()(redisReply* r) const;
  };
  using ReplyPtr = std::unique_ptr<redisReply, ReplyCloser>;
  struct Script {
    std::string strSource;
    std::string strSha;
  };

  // One command; a connection found broken (Redis restarted) is made again and the command sent
  // once more when bRetry. A reply that is an error counts as a failure.
  bool Command(const std::vector<std::string>& args, bool bRetry, ReplyPtr& reply, std::string& error);
  // A script over the keys of one UIN (the nonce and the newest timestamp first) with the
  // admission's arguments first; fills out from its reply.
  bool Run(Script& script, const Admission& request, std::vector<std::string> keys, std::vector<std::string> args,
           Decision& out, std::string& error);
  bool Reconnect(std::string& error);
  void Drop(bool bTimedOut);
  std::string Key(uint32_t dwUin, const char* pszWhat) const;

  std::string strHost;
  uint16_t ushPort;
  AccountLimits limits;
  Clock& clock;
  uint32_t nTimeoutMs;
  redisContext* pContext = nullptr;
  uint64_t nRetryAtMs = 0;  // after a time-out: no new connection before this
  Script verify, answer;
};

}  // namespace authsrv
