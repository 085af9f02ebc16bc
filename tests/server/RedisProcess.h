// A redis-server of a test's own on a loopback port: it writes no files (no snapshots, no
// append-only log) and is stopped by the destructor. It can be stopped and started again on the
// same port, or paused, as a Redis that fails under a running server.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "server/Clock.h"
#include "server/Limits.h"
#include "server/RedisStore.h"

namespace srvtest {

class RedisProcess {
 public:
  RedisProcess();  // on a free port
  unsigned short Port() const { return ushPort; }
  std::string Url() const { return "redis://127.0.0.1:" + std::to_string(ushPort); }

  void Stop();
  void Start();  // again, on the same port
  void Pause();
  void Resume();

  // One command on a connection of the test's own; each element of the reply as text (an
  // integer in decimal, nil as ""). A failed expectation when Redis does not answer.
  std::vector<std::string> Command(const std::vector<std::string>& args);

 private:
  unsigned short ushPort = 0;
  std::unique_ptr<ChildProcess> process;
};

// One Redis for the tests of a program that need no Redis of their own.
RedisProcess& SharedRedis();
// A store on the Redis, connected, with nothing left of earlier tests (FLUSHALL first).
std::unique_ptr<authsrv::RedisStore> ConnectedRedisStore(RedisProcess& redis, const authsrv::AccountLimits& limits,
                                                         authsrv::Clock& clock);

}  // namespace srvtest
