// The command line of authserverd.
#pragma once

#include <string>
#include <vector>

#include "server/Fault.h"
#include "server/Limits.h"

namespace authsrv {

extern const char kServerUsage[];

struct ServerOptions {
  std::string strListen = "127.0.0.1:8601";
  std::string strAccounts;
  std::string strStore = "memory";  // or redis://HOST:PORT
  uint32_t nStoreTimeoutMs = 500;
  std::vector<FaultRule> lstFaults;
  AccountLimits limits;
  RefusalCodes codes;
  ConnectionLimits connections;
  bool bHelp = false;
};

// False with a message on bad usage.
bool ParseServerOptions(int argc, const char* const* argv, ServerOptions& o, std::string& error);

}  // namespace authsrv
