// A network of the benchmark's own: a new network namespace with its loopback up, entered
// before any server or player starts, so that the servers can listen on every address of the
// loopback range (127.0.0.2, 127.0.0.3 ... reach them) and nothing else: the namespace has no
// other interface. It also keeps the run's TIME_WAIT connections and port searches apart from
// whatever else the machine runs.
#pragma once

#include <string>

namespace bench {

// True when the process is in a namespace of its own now; false, with the reason, when the
// system refuses one (it takes CAP_SYS_ADMIN): the run then stays on 127.0.0.1. Fails the
// benchmark when the namespace is made but its loopback does not come up.
bool EnterOwnNetwork(std::string& why);

}  // namespace bench
