#include "AllocatedBytes.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SRVTEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SRVTEST_ASAN 1
#endif

#ifdef SRVTEST_ASAN
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace srvtest {

size_t AllocatedBytes() {
#ifdef SRVTEST_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

}  // namespace srvtest
