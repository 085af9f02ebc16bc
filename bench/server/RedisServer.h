// A redis-server of the benchmark's own on a free loopback port, set up as the servers should
// find it: they log in as the user of samples/redis-users.acl and share a store key. It writes
// no files but those (beside its log); stopped by the destructor.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

class RedisServer {
 public:
  // Starts it and waits until it accepts connections; exits the benchmark when it does not.
  explicit RedisServer(const std::string& strLog);
  ~RedisServer();
  RedisServer(const RedisServer&) = delete;
  RedisServer& operator=(const RedisServer&) = delete;

  // What an authserverd on it is given: --store, --store-key and --store-password-file; the
  // limit server takes the same but the key (it keeps no record that could become a reply).
  std::vector<std::string> ServerArgs() const;
  std::vector<std::string> LimitArgs() const;
  pid_t Pid() const { return m_pid; }
  // The memory Redis holds for its data now (INFO's used_memory), logged in as the servers are;
  // exits the benchmark when it cannot be read.
  double UsedMemory() const;

 private:
  pid_t m_pid = -1;
  int m_nPort = 0;
  std::string m_strFiles;  // the ACL, the password and the key: this and a suffix
};

}  // namespace bench
