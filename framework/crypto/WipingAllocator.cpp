#include "framework/crypto/WipingAllocator.h"

#include "base/NoDestructor.h"

namespace mosfact {
namespace {

class CHeapMemory : public IMemorySource {
 public:
  void* Take(size_t nBytes) override { return ::operator new(nBytes, std::nothrow); }
  void Give(void* p, size_t) override { ::operator delete(p); }
};

}  // namespace

IMemorySource& HeapMemory() {
  // Never destroyed: containers that use it may outlive the statics of this library.
  static NoDestructor<CHeapMemory> s_heap;
  return *s_heap;
}

}  // namespace mosfact
