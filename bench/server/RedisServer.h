// A redis-server of the benchmark's own on a free loopback port, writing no files; stopped by
// the destructor.
#pragma once

#include <sys/types.h>

#include <string>

namespace bench {

class RedisServer {
 public:
  // Starts it and waits until it accepts connections; exits the benchmark when it does not.
  explicit RedisServer(const std::string& strLog);
  ~RedisServer();
  RedisServer(const RedisServer&) = delete;
  RedisServer& operator=(const RedisServer&) = delete;

  std::string Url() const { return "redis://127.0.0.1:" + std::to_string(m_nPort); }
  pid_t Pid() const { return m_pid; }

 private:
  pid_t m_pid = -1;
  int m_nPort = 0;
};

}  // namespace bench
