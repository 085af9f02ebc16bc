// Bytes the process has allocated and not freed, as its allocator counts them: the figure a
// test compares before and after work that must not grow the heap. One form per allocator:
// AllocatedBytes.cpp (glibc's, or the sanitizers'), AllocatedBytesWindows.cpp (the C runtime's
// heap on Windows).
#pragma once

#include <stddef.h>

namespace srvtest {

size_t AllocatedBytes();

}  // namespace srvtest
