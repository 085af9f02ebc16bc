// Room for many sockets at once in one benchmark process.
#pragma once

namespace bench {

// Raises the soft limit of open files to the hard one (inherited by the servers started after
// it) and fails with a message when that leaves fewer than nNeeded.
void RaiseOpenFileLimit(long nNeeded);

}  // namespace bench
