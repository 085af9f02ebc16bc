#include "server/store/RedisUrl.h"

#include <string.h>

#include <vector>

#include "server/codec/TextUtil.h"

namespace authsrv {
namespace {

const char kScheme[] = "redis://";

// %XX escapes decoded; false on a broken one.
bool Unescape(const std::string& s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    std::vector<uint8_t> byte;
    if (i + 2 >= s.size() || !ParseHex(s.substr(i + 1, 2), byte) || byte.size() != 1) return false;
    out += char(byte[0]);
    i += 2;
  }
  return true;
}

// Where the login part after the scheme ends: the last '@', since a host holds none.
size_t LoginEnd(const std::string& rest) { return rest.rfind('@'); }

}  // namespace

std::string RedisTarget::HostPort() const {
  const std::string host = strHost.find(':') != std::string::npos ? "[" + strHost + "]" : strHost;
  return host + ":" + std::to_string(ushPort);
}

std::string RedisTarget::Describe() const {
  return kScheme + (strUser.empty() ? std::string() : strUser + "@") + HostPort();
}

bool ParseRedisUrl(const std::string& strUrl, RedisTarget& target, std::string& error) {
  error = "expected redis://[USER[:PASSWORD]@]HOST:PORT";
  const size_t nScheme = strlen(kScheme);
  if (strUrl.compare(0, nScheme, kScheme) != 0) return false;
  std::string rest = strUrl.substr(nScheme);
  RedisTarget t;
  const size_t at = LoginEnd(rest);
  if (at != std::string::npos) {
    const std::string login = rest.substr(0, at);
    const size_t colon = login.find(':');
    if (!Unescape(login.substr(0, colon), t.strUser)) return false;
    if (colon != std::string::npos) {
      if (!Unescape(login.substr(colon + 1), t.strPassword) || t.strPassword.empty()) return false;
      t.bPasswordInUrl = true;
    }
    rest = rest.substr(at + 1);
  }
  const size_t colon = rest.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string host = rest.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  uint64_t port = 0;
  if (host.empty() || !ParseDecimal(rest.substr(colon + 1), 65535, port) || port == 0) return false;
  t.strHost = host;
  t.ushPort = uint16_t(port);
  target = t;
  error.clear();
  return true;
}

void HideUrlPassword(char* pszUrl) {
  const size_t nScheme = strlen(kScheme);
  if (strncmp(pszUrl, kScheme, nScheme) != 0) return;
  char* pRest = pszUrl + nScheme;
  const size_t at = LoginEnd(pRest);
  if (at == std::string::npos) return;
  char* pColon = static_cast<char*>(memchr(pRest, ':', at));
  if (!pColon) return;
  for (char* p = pColon + 1; p < pRest + at; ++p) *p = '*';
}

}  // namespace authsrv
