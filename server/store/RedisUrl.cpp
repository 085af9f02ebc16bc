#include "server/store/RedisUrl.h"

#include <string.h>

#include "server/codec/TextUtil.h"

namespace authsrv {
namespace {

const char kScheme[] = "redis://";
const char kSentinelScheme[] = "redis-sentinel://";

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

// The length of the scheme the URL begins with, or 0.
size_t SchemeOf(const char* pszUrl) {
  for (const char* pszScheme : {kScheme, kSentinelScheme})
    if (strncmp(pszUrl, pszScheme, strlen(pszScheme)) == 0) return strlen(pszScheme);
  return 0;
}

// Where the login part after the scheme ends: the last '@', since neither hosts nor the
// primary's name hold one.
size_t LoginEnd(const std::string& rest) { return rest.rfind('@'); }

bool ParseNode(const std::string& text, RedisNode& node) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host.pop_back();
    host.erase(0, 1);
  }
  uint64_t port = 0;
  if (host.empty() || !ParseDecimal(text.substr(colon + 1), 65535, port) || port == 0) return false;
  node.strHost = host;
  node.ushPort = uint16_t(port);
  return true;
}

bool IsName(const std::string& name) {
  return !name.empty() &&
         name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-") ==
             std::string::npos;
}

}  // namespace

std::string RedisNode::HostPort() const {
  const std::string host = strHost.find(':') != std::string::npos ? "[" + strHost + "]" : strHost;
  return host + ":" + std::to_string(ushPort);
}

std::string RedisTarget::HostPort() const {
  std::string text;
  for (const RedisNode& n : lstNodes) text += (text.empty() ? "" : ",") + n.HostPort();
  return text;
}

std::string RedisTarget::Describe() const {
  return (ViaSentinels() ? kSentinelScheme : kScheme) + (strUser.empty() ? std::string() : strUser + "@") +
         HostPort() + (ViaSentinels() ? "/" + strPrimaryName : std::string());
}

bool ParseRedisUrl(const std::string& strUrl, RedisTarget& target, std::string& error) {
  error =
      "expected redis://[USER[:PASSWORD]@]HOST:PORT or "
      "redis-sentinel://[USER[:PASSWORD]@]HOST:PORT[,HOST:PORT...]/NAME";
  const size_t nScheme = SchemeOf(strUrl.c_str());
  if (nScheme == 0) return false;
  const bool bSentinels = nScheme == strlen(kSentinelScheme);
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
    rest.erase(0, at + 1);
  }
  if (bSentinels) {
    const size_t slash = rest.find('/');
    if (slash == std::string::npos || !IsName(rest.substr(slash + 1))) return false;
    t.strPrimaryName = rest.substr(slash + 1);
    rest.resize(slash);
  }
  for (size_t from = 0;;) {
    const size_t comma = bSentinels ? rest.find(',', from) : std::string::npos;
    RedisNode node;
    if (!ParseNode(rest.substr(from, comma - from), node)) return false;
    t.lstNodes.push_back(node);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  target = t;
  error.clear();
  return true;
}

void HideUrlPassword(char* pszUrl) {
  const size_t nScheme = SchemeOf(pszUrl);
  if (nScheme == 0) return;
  char* pRest = pszUrl + nScheme;
  const size_t at = LoginEnd(pRest);
  if (at == std::string::npos) return;
  char* pColon = static_cast<char*>(memchr(pRest, ':', at));
  if (!pColon) return;
  for (char* p = pColon + 1; p < pRest + at; ++p) *p = '*';
}

}  // namespace authsrv
