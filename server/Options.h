// The command line of authserverd.
#pragma once

#include <string>
#include <vector>

#include "server/exchange/Fault.h"
#include "server/store/Limits.h"
#include "server/store/RedisUrl.h"

namespace authsrv {

// The usage text of this build.
std::string ServerUsage();

struct ServerOptions {
  std::string strListen = "127.0.0.1:8601";
  std::string strMetrics;  // --metrics ADDR:PORT; empty: no metrics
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

// False with a message on bad usage.
bool ParseServerOptions(int argc, const char* const* argv, ServerOptions& o, std::string& error);

// The value of a number option, nMin to nMax, into out; false with a message.
bool ParseNumberOption(const std::string& strName, const std::string& strValue, uint32_t nMin, uint32_t nMax,
                       uint32_t& out, std::string& error);

}  // namespace authsrv
