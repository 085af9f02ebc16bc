// The limit's state in Redis, shared by every limit server on it: one short script per request
// (the nonce, then the session, then for a 310 the failure budget, all keys of one UIN), sent
// by its digest. The scripts of one turn of the event loop go out in one write and their
// replies come back in order on the same connection (a pipeline), so a turn costs Redis one
// read and one write however many requests it holds. Not thread-safe: the server's one thread
// uses it.
#pragma once

#include <stddef.h>

#include <string>
#include <vector>

#include "bench/limit/SharedState.h"
#include "server/store/RedisUrl.h"

struct redisContext;

namespace bench::limit {

// A short argument of a command with its length (a key holds a nonce's bytes as they are).
struct RedisText {
  char sz[64];
  size_t n = 0;
};

class RedisState final : public SharedState {
 public:
  RedisState(DecisionSink& sink, const Lifetimes& lifetimes);
  ~RedisState() override;
  RedisState(const RedisState&) = delete;
  RedisState& operator=(const RedisState&) = delete;

  // Connects, logs in as the target's user and loads the scripts; false with the reason.
  bool Connect(const authsrv::RedisTarget& target, std::string& error);

  void Decide(const Ask& ask) override;
  bool Flush() override;
  int Fd() const override;
  bool OnReadable() override;

 private:
  // Waits until a reply is whole (setting up only); null when none came.
  void* Await();

  DecisionSink& m_sink;
  RedisText m_nonceMs, m_sessionMs, m_failureLimit, m_failureMs;
  std::string m_strOpen, m_strUse;  // the scripts' digests
  redisContext* m_pContext = nullptr;
};

}  // namespace bench::limit
