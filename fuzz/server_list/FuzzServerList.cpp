// The server-list reader on arbitrary bytes: never crashes, and a list it accepts holds only
// usable servers.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "framework/config/ServerList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  std::vector<mosfact::ServerAddress> servers;
  std::string strError;
  if (mosfact::ParseServerList(reinterpret_cast<const char*>(pData), nSize, "AuthServer", servers,
                               strError)) {
    if (servers.empty() || servers.size() > mosfact::MAX_SERVERS) abort();
    for (const mosfact::ServerAddress& s : servers) {
      if (s.strHost.empty() || s.nPort == 0) abort();
    }
  }
  return 0;
}
