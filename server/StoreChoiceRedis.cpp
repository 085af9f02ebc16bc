#include "server/StoreChoice.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>

#include "server/store/MemoryStore.h"
#include "server/store/RedisStore.h"
#include "server/store/RedisUrl.h"
#include "server/store/StoreKey.h"

namespace authsrv {

const char kStoreUsage[] =
    "  --store STORE       where sessions, seen requests and budgets live: memory (default, in\n"
    "                      this process) or redis://[USER@]HOST:PORT, shared by every instance\n"
    "                      on it (Redis 6 or later, maxmemory-policy noeviction)\n"
    "  --store-key FILE    the key every instance on one Redis shares (required with Redis)\n"
    "  --make-store-key FILE  write a new store key into FILE and stop\n"
    "  --store-password-file FILE  the Redis user's password, on the file's first line; or in\n"
    "                      the environment as AUTHSRV_STORE_PASSWORD\n"
    "  --store-timeout MS  how long a store operation may take (500)\n";

namespace {

const char kStorePasswordVariable[] = "AUTHSRV_STORE_PASSWORD";

// The Redis password from --store-password-file or the environment, when the URL holds none;
// false with a message when the file cannot be read or the password is given twice.
bool ReadStorePassword(ServerOptions& o, std::string& error) {
  const char* pszVariable = getenv(kStorePasswordVariable);
  if (!o.strStorePasswordFile.empty()) {
    if (o.redis.bPasswordInUrl) {
      error = "the Redis password is given twice: in --store and with --store-password-file";
      return false;
    }
    std::ifstream in(o.strStorePasswordFile);
    std::string line;
    if (!in || !std::getline(in, line)) {
      error = "cannot read the Redis password from " + o.strStorePasswordFile;
      return false;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    o.redis.strPassword = line;
  } else if (!o.redis.bPasswordInUrl && pszVariable && *pszVariable) {
    o.redis.strPassword = pszVariable;
  }
  return true;
}

}  // namespace

bool ParseStoreOption(const std::string& strName, const std::string& strValue, ServerOptions& o,
                      std::string& error) {
  if (strName == "--store") {
    o.bRedis = strValue != "memory";
    if (o.bRedis && !ParseRedisUrl(strValue, o.redis, error)) {
      error = "--store: memory or " + error;
      return false;
    }
    return true;
  }
  if (strName == "--store-timeout")
    return ParseNumberOption(strName, strValue, 1, 60000, o.nStoreTimeoutMs, error);
  std::string& text = strName == "--store-key"             ? o.strStoreKey
                      : strName == "--store-password-file" ? o.strStorePasswordFile
                                                           : o.strMakeStoreKey;
  text = strValue;
  return true;
}

int PrepareStore(int argc, char** argv, const ServerOptions& o) {
  if (o.redis.bPasswordInUrl) {
    for (int i = 1; i < argc; ++i)
      HideUrlPassword(strncmp(argv[i], "--store=", 8) == 0 ? argv[i] + 8 : argv[i]);
    fprintf(stderr,
            "authserverd: warning: a password on the command line can be read by other users of this machine "
            "while it starts; give it with --store-password-file FILE or in %s\n",
            kStorePasswordVariable);
  }
  if (o.strMakeStoreKey.empty()) return kGoOn;
  std::string error;
  if (StoreKey::MakeFile(o.strMakeStoreKey, error)) return 0;
  fprintf(stderr, "authserverd: %s\n", error.c_str());
  return 1;
}

std::unique_ptr<Store> OpenStore(ServerOptions& o, asio::io_context& io, Delayer& delayer, Clock& clock,
                                 std::string& error) {
  if (!o.bRedis) return std::make_unique<MemoryStore>(o.limits, clock);
  StoreKey key;
  if (!StoreKey::Load(o.strStoreKey, key, error) || !ReadStorePassword(o, error)) return nullptr;
  auto redis = std::make_unique<RedisStore>(io, delayer, o.redis, key, o.limits, clock, o.nStoreTimeoutMs);
  if (!redis->Connect(error)) {
    error = "cannot use the store: " + error;
    return nullptr;
  }
  return redis;
}

std::string DescribeStore(const ServerOptions& o) { return o.bRedis ? o.redis.Describe() : "memory"; }

}  // namespace authsrv
