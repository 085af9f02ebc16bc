#include "AllocatedBytes.h"

// A sanitizer's allocator keeps its own count; malloc's figures then stay at 0.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SRVTEST_SANITIZER_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SRVTEST_SANITIZER_HEAP 1
#endif

#ifdef SRVTEST_SANITIZER_HEAP
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace srvtest {

size_t AllocatedBytes() {
#ifdef SRVTEST_SANITIZER_HEAP
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

}  // namespace srvtest
