// Where a Redis store is and whom the server logs in as:
//   redis://[USER[:PASSWORD]@]HOST:PORT
// HOST a name or an address (IPv6 in brackets); USER and PASSWORD percent-encoded where they
// hold ':', '@', '/' or '%'. With no user the password is the default user's (requirepass).
#pragma once

#include <stdint.h>

#include <string>

namespace authsrv {

struct RedisTarget {
  std::string strHost;
  uint16_t ushPort = 0;
  std::string strUser;      // empty: the default user
  std::string strPassword;  // empty: no login; never logged or shown
  bool bPasswordInUrl = false;

  // The URL without the password, for the log.
  std::string Describe() const;
  // "HOST:PORT", for messages.
  std::string HostPort() const;
};

// False with a message when the text is not such a URL.
bool ParseRedisUrl(const std::string& strUrl, RedisTarget& target, std::string& error);

// Overwrites the password of a redis:// URL in place with '*', so that the process list no
// longer shows it (what was shown before this runs cannot be taken back).
void HideUrlPassword(char* pszUrl);

}  // namespace authsrv
