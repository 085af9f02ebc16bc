// The command line of authserverd.
#pragma once

#include <string>
#include <vector>

#include "server/Fault.h"
#include "server/Limits.h"
#include "server/RedisUrl.h"

namespace authsrv {

extern const char kServerUsage[];

struct ServerOptions {
  std::string strListen = "127.0.0.1:8601";
  std::string strAccounts;
  bool bRedis = false;  // --store: memory (false) or a Redis URL
  RedisTarget redis;
  std::string strStoreKey;           // --store-key FILE
  std::string strStorePasswordFile;  // --store-password-file FILE
  std::string strMakeStoreKey;       // --make-store-key FILE: make a key and stop
  uint32_t nStoreTimeoutMs = 500;
  std::vector<FaultRule> lstFaults;
  AccountLimits limits;
  RefusalCodes codes;
  ConnectionLimits connections;
  bool bHelp = false;
};

// The environment variable that may hold the Redis password.
extern const char kStorePasswordVariable[];

// False with a message on bad usage.
bool ParseServerOptions(int argc, const char* const* argv, ServerOptions& o, std::string& error);

// The Redis password from --store-password-file or the environment, when the URL holds none;
// false with a message when the file cannot be read or the password is given twice.
bool ReadStorePassword(ServerOptions& o, std::string& error);

// What the log says of the store: "memory" or the URL without its password.
std::string DescribeStore(const ServerOptions& o);

}  // namespace authsrv
