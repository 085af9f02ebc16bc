#include "server/codec/NonceBytes.h"

#include <errno.h>
#include <pthread.h>
#include <string.h>
#include <sys/random.h>

namespace authsrv {
namespace {

// A refill every hundred verifications or so: each takes two nonces and a few session IDs.
const size_t kPoolBytes = 4096;

struct Pool {
  uint8_t bytes[kPoolBytes];
  size_t nUsed = kPoolBytes;  // bytes[nUsed..] are not handed out yet
};

Pool& ThreadPool() {
  thread_local Pool pool;
  return pool;
}

// In the child the forking thread is the only one: its pool is the one to empty, so the parent
// and the child never hand out the same bytes.
void EmptyInChild() {
  Pool& pool = ThreadPool();
  memset(pool.bytes, 0, sizeof pool.bytes);
  pool.nUsed = kPoolBytes;
}

bool FillFromSystem(uint8_t* pOut, size_t n) {
  while (n > 0) {
    const ssize_t nGot = getrandom(pOut, n, 0);
    if (nGot < 0 && errno == EINTR) continue;
    if (nGot <= 0) return false;
    pOut += nGot;
    n -= static_cast<size_t>(nGot);
  }
  return true;
}

}  // namespace

bool DrawNonceBytes(uint8_t* pOut, size_t n) {
  static const bool bWatchingForks = pthread_atfork(nullptr, nullptr, EmptyInChild) == 0;
  if (!bWatchingForks) return FillFromSystem(pOut, n);
  Pool& pool = ThreadPool();
  while (n > 0) {
    if (pool.nUsed == kPoolBytes) {
      if (!FillFromSystem(pool.bytes, kPoolBytes)) return false;
      pool.nUsed = 0;
    }
    const size_t nTake = n < kPoolBytes - pool.nUsed ? n : kPoolBytes - pool.nUsed;
    memcpy(pOut, pool.bytes + pool.nUsed, nTake);
    memset(pool.bytes + pool.nUsed, 0, nTake);  // what is handed out is gone from the pool
    pool.nUsed += nTake;
    pOut += nTake;
    n -= nTake;
  }
  return true;
}

}  // namespace authsrv
