#include "framework/config/ServerList.h"

namespace mosfact {
namespace {

bool ParsePort(const std::string& strPort, uint16_t* pPort) {
  if (strPort.empty() || strPort.size() > 5) return false;
  unsigned nPort = 0;
  for (char c : strPort) {
    if (c < '0' || c > '9') return false;
    nPort = nPort * 10 + static_cast<unsigned>(c - '0');
  }
  if (nPort == 0 || nPort > 65535) return false;
  *pPort = static_cast<uint16_t>(nPort);
  return true;
}

// The host without the brackets of an IPv6 literal; false when nothing usable is left.
bool ParseHost(std::string strHost, std::string* pHost) {
  if (strHost.size() >= 2 && strHost.front() == '[' && strHost.back() == ']') {
    strHost = strHost.substr(1, strHost.size() - 2);
  }
  if (strHost.empty() || strHost.size() > MAX_HOST_CHARS) return false;
  for (char c : strHost) {
    if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '\\') return false;
  }
  *pHost = strHost;
  return true;
}

}  // namespace

bool ParseServerList(const char* pXml, size_t nXml, const char* lpszSection,
                     std::vector<ServerAddress>& servers, std::string& strError) {
  servers.clear();
  if (!lpszSection || !lpszSection[0]) {
    strError = "no section named";
    return false;
  }
  std::vector<RawServer> raw;
  if (!ReadServerElements(pXml, nXml, lpszSection, raw, strError)) return false;
  if (raw.empty()) {
    strError = std::string("section <") + lpszSection + "> lists no Server";
    return false;
  }
  if (raw.size() > MAX_SERVERS) {
    strError = "more than " + std::to_string(MAX_SERVERS) + " servers";
    return false;
  }
  for (size_t k = 0; k < raw.size(); ++k) {
    ServerAddress server;
    if (!ParseHost(raw[k].strHost, &server.strHost) || !ParsePort(raw[k].strPort, &server.nPort)) {
      strError = "Server " + std::to_string(k + 1) + " has no usable host and port";
      servers.clear();
      return false;
    }
    servers.push_back(server);
  }
  return true;
}

}  // namespace mosfact
