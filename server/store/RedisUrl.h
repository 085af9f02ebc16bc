// Where a Redis store is and whom the server logs in as:
//   redis://[USER[:PASSWORD]@]HOST:PORT
//   redis-sentinel://[USER[:PASSWORD]@]HOST:PORT[,HOST:PORT...]/NAME
// HOST a name or an address (IPv6 in brackets); USER and PASSWORD percent-encoded where they
// hold ':', '@', '/' or '%'. With no user the password is the default user's (requirepass). The
// second form names the sentinels, asked in turn for the primary they call NAME (letters,
// digits, '.', '_' and '-'); the server logs in to them with the same user and password.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace authsrv {

struct RedisNode {
  std::string strHost;
  uint16_t ushPort = 0;

  // "HOST:PORT", IPv6 in brackets.
  std::string HostPort() const;
};

struct RedisTarget {
  std::vector<RedisNode> lstNodes;  // the Redis, or the sentinels in the order they are asked
  std::string strPrimaryName;       // the sentinels' name of the primary; empty: a Redis of its own
  std::string strUser;              // empty: the default user
  std::string strPassword;          // empty: no login; never logged or shown
  bool bPasswordInUrl = false;

  bool ViaSentinels() const { return !strPrimaryName.empty(); }
  // The URL without the password, for the log.
  std::string Describe() const;
  // "HOST:PORT" of each node, for messages.
  std::string HostPort() const;
};

// False with a message when the text is not such a URL.
bool ParseRedisUrl(const std::string& strUrl, RedisTarget& target, std::string& error);

// Overwrites the password of such a URL in place with '*', so that the process list no longer
// shows it (what was shown before this runs cannot be taken back).
void HideUrlPassword(char* pszUrl);

}  // namespace authsrv
