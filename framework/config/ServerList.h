// The server-list file of the TCP client:
//
//   <?xml version="1.0" encoding="utf-8"?>
//   <Servers>
//     <AuthServer>
//       <Server host="127.0.0.1" port="8601"/>
//       <Server host="auth2.example.net" port="8601"/>
//     </AuthServer>
//   </Servers>
//
// The section names an element under the root (the first of that name); its Server children
// are the servers, in order. host is an IPv4 or IPv6 address (brackets allowed) or a host
// name; port is decimal, 1 to 65535. Other elements are ignored.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace mosfact {

enum { MAX_SERVERS = 64, MAX_HOST_CHARS = 255 };

struct ServerAddress {
  std::string strHost;
  uint16_t nPort;
};

// True with at least one server; false with the reason in strError (malformed XML, no such
// section, no server in it, a Server without a usable host or port, too many servers).
bool ParseServerList(const char* pXml, size_t nXml, const char* lpszSection,
                     std::vector<ServerAddress>& servers, std::string& strError);

// The XML reader of this target: the host and port attributes (UTF-8, as written) of each
// Server element of the section; false with strError when the XML is malformed or the section
// is missing.
struct RawServer {
  std::string strHost;
  std::string strPort;
};
bool ReadServerElements(const char* pXml, size_t nXml, const char* lpszSection, std::vector<RawServer>& raw,
                        std::string& strError);

}  // namespace mosfact
