#include "AllocatedBytes.h"

#include <malloc.h>

namespace srvtest {

// The C runtime's heap, block by block: the sizes of the blocks in use.
size_t AllocatedBytes() {
  size_t nUsed = 0;
  _HEAPINFO entry = {};
  while (_heapwalk(&entry) == _HEAPOK)
    if (entry._useflag == _USEDENTRY) nUsed += entry._size;
  return nUsed;
}

}  // namespace srvtest
