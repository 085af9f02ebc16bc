// The store in Redis (--store redis://...), shared by every instance that names the same Redis.
// Each decision is one server-side script over the keys of one UIN, so it is atomic across
// instances and costs one round trip, and every key carries its own expiry (Redis's clock
// decides, the same for all instances). Every record that can become a reply is sealed under
// the store key (StoreRecord.h) and opened only when its MAC holds; the signature key and the
// answers are never stored (a reply is kept as its short record, answers as their digest).
//
// The connection is made at start and again when it breaks, logging in as the target's user
// each time. A request that finds it broken (Redis restarted) reconnects at once; a Redis that
// does not answer within the time-out is not tried again for a second, so that it costs at most
// one request its time-out each second. A Redis that may evict keys under memory pressure is
// refused: failure budgets and request counts must hold until they lapse. Holds a reference to
// the clock, which outlives it. Not thread-safe: used from the server's one I/O thread.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "server/store/Clock.h"
#include "server/store/Limits.h"
#include "server/store/RedisUrl.h"
#include "server/store/Store.h"
#include "server/store/StoreKey.h"

struct redisContext;
struct redisReply;

namespace authsrv {

class RedisStore : public Store {
 public:
  RedisStore(RedisTarget target, const StoreKey& key, const AccountLimits& limits, Clock& clock,
             uint32_t nTimeoutMs);
  ~RedisStore() override;
  RedisStore(const RedisStore&) = delete;
  RedisStore& operator=(const RedisStore&) = delete;

  // Connects, logs in, checks the eviction policy and loads the scripts; false with the reason.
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
  // admission's arguments first; its reply in reply, and a copy too many or a replay decided in
  // out. False when Redis failed; true with bDone when out is complete.
  bool Run(Script& script, const Admission& request, std::vector<std::string> keys, std::vector<std::string> args,
           ReplyPtr& reply, Decision& out, bool& bDone, std::string& error);
  // A kept reply from the store, opened for this request's binding, or Forged; true.
  bool FromStore(const Admission& request, const std::string& strBinding, const std::string& sealed,
                 Decision::State state, Decision& out);
  bool LogIn(std::string& error);
  bool CheckEviction(std::string& error);
  bool Reconnect(std::string& error);
  void Drop(bool bTimedOut);
  std::string Key(uint32_t dwUin, const std::string& strWhat) const;
  std::string Where() const { return "Redis at " + target.HostPort(); }

  RedisTarget target;
  Signer signer;
  AccountLimits limits;
  Clock& clock;
  uint32_t nTimeoutMs;
  redisContext* pContext = nullptr;
  uint64_t nRetryAtMs = 0;  // after a time-out: no new connection before this
  Script verify, answer;
};

}  // namespace authsrv
