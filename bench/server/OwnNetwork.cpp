#include "bench/server/OwnNetwork.h"

#include <errno.h>
#include <net/if.h>
#include <sched.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bench/common/BenchMain.h"
#include "bench/common/Sockets.h"

namespace bench {

bool EnterOwnNetwork(std::string& why) {
  if (unshare(CLONE_NEWNET) != 0) {
    why = std::string("no network namespace of its own (") + strerror(errno) + ")";
    return false;
  }
  // A new namespace has its loopback down.
  const Socket s(socket(AF_INET, SOCK_DGRAM, 0));
  ifreq request{};
  strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  if (!s.Valid() || ioctl(s.Fd(), SIOCGIFFLAGS, &request) != 0 ||
      (request.ifr_flags |= IFF_UP, ioctl(s.Fd(), SIOCSIFFLAGS, &request) != 0)) {
    Fail(std::string("the loopback of the benchmark's own network does not come up: ") + strerror(errno));
  }
  return true;
}

}  // namespace bench
