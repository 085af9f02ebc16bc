// A redis-server of a test's own on a loopback port, as the servers should find it in use: the
// server logs in as the user of samples/redis-users.acl (with a password of the test's own), the
// default user is off, and the test's own commands log in as an administrator. It writes no
// files (no snapshots, no append-only log) but the ACL, the store key and the password, in a
// folder of its own, and is stopped by the destructor. It can be stopped and started again on
// the same port, or paused, as a Redis that fails under a running server.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "server/store/Clock.h"
#include "server/store/Limits.h"
#include "server/store/RedisStore.h"
#include "server/store/StoreKey.h"

namespace srvtest {

class RedisProcess {
 public:
  // On a free port; extra arguments for redis-server (a setting under test) come last.
  explicit RedisProcess(std::vector<std::string> lstExtra = {});
  ~RedisProcess();
  RedisProcess(const RedisProcess&) = delete;
  RedisProcess& operator=(const RedisProcess&) = delete;

  unsigned short Port() const { return m_ushPort; }
  // redis://authsrv@127.0.0.1:PORT, its password in PasswordFile().
  std::string Url() const;
  std::string PasswordFile() const { return m_strDir + "/password"; }
  std::string KeyFile() const { return m_strDir + "/store.key"; }
  // What an authserverd on this Redis is given: --store, --store-key, --store-password-file.
  std::vector<std::string> ServerArgs() const;
  // The target with its password, and the store key.
  authsrv::RedisTarget Target() const;
  const authsrv::StoreKey& Key() const { return m_key; }

  void Stop();
  void Start();  // again, on the same port
  void Pause();
  void Resume();
  // Ends it at once, as a machine that fails (SIGKILL).
  void Kill();
  // The arguments of a replica of this one (which logs in to it as the administrator).
  std::vector<std::string> ReplicaArgs() const;

  // One command as the administrator, on a connection of the test's own; each element of the
  // reply as text (an integer in decimal, nil as ""). A failed expectation when Redis does not
  // answer or answers with an error.
  std::vector<std::string> Command(const std::vector<std::string>& args);
  // What Redis says it holds in memory (INFO's used_memory).
  size_t UsedMemory();

 private:
  unsigned short m_ushPort = 0;
  std::string m_strDir;
  std::vector<std::string> m_lstExtra;
  authsrv::StoreKey m_key;
  std::unique_ptr<ChildProcess> m_pProcess;
};

// A redis-sentinel of a test's own on a loopback port, watching a primary under a name, with
// short times (down after 500 ms, a failover within 2 s). It logs in to the Redis and to the
// other sentinels as the administrator; the server's user may ask it for the primary alone, with
// the same password as at the Redis. Its configuration (which it rewrites) lies in a folder of
// its own; stopped by the destructor.
class SentinelProcess {
 public:
  SentinelProcess(const RedisProcess& primary, const std::string& strName);
  ~SentinelProcess();
  SentinelProcess(const SentinelProcess&) = delete;
  SentinelProcess& operator=(const SentinelProcess&) = delete;

  unsigned short Port() const { return m_ushPort; }
  // One command as the administrator; as RedisProcess::Command.
  std::vector<std::string> Command(const std::vector<std::string>& args);

 private:
  unsigned short m_ushPort = 0;
  std::string m_strDir;
  std::unique_ptr<ChildProcess> m_pProcess;
};

// One Redis for the tests of a program that need no Redis of their own.
RedisProcess& SharedRedis();
// A store on the Redis, connected, with nothing left of earlier tests (FLUSHALL first).
std::unique_ptr<authsrv::RedisStore> ConnectedRedisStore(RedisProcess& redis,
                                                         const authsrv::AccountLimits& limits,
                                                         authsrv::Clock& clock, asio::io_context& io,
                                                         authsrv::Delayer& delayer,
                                                         uint32_t nTimeoutMs = 2000);

}  // namespace srvtest
