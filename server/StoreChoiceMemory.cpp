#include "server/StoreChoice.h"

#include "server/store/MemoryStore.h"

namespace authsrv {

const char kStoreUsage[] =
    "  --store memory      where sessions, seen requests and budgets live: in this process, the\n"
    "                      one store of this build (the Redis store, which several instances\n"
    "                      share, is in the Linux build)\n";

bool ParseStoreOption(const std::string& strName, const std::string& strValue, ServerOptions&,
                      std::string& error) {
  if (strName == "--store" && strValue == "memory") return true;
  error = strName + " " + strValue +
          ": this build has the in-process store only (--store memory); the Redis store, which several "
          "instances share, is in the Linux build";
  return false;
}

// Nothing of the in-process store comes from the command line but its name.
int PrepareStore(int, char**, const ServerOptions&) { return kGoOn; }

std::unique_ptr<Store> OpenStore(ServerOptions& o, asio::io_context&, Delayer&, Clock& clock, std::string&) {
  return std::make_unique<MemoryStore>(o.limits, clock);
}

std::string DescribeStore(const ServerOptions&) { return "memory"; }

}  // namespace authsrv
