// An allocator for standard containers that hold secrets: every block is overwritten before
// it goes back, so nothing a container lets go of (an erased node, a buffer left behind when it
// grows) stays readable. The blocks come from a memory source: the heap, or one a test watches.
#pragma once

#include <stddef.h>

#include <new>

#include "framework/crypto/SecretBytes.h"

namespace mosfact {

class IMemorySource {
 public:
  // Null when there is no memory.
  virtual void* Take(size_t nBytes) = 0;
  // Gets back, already overwritten, a block Take gave out.
  virtual void Give(void* p, size_t nBytes) = 0;

 protected:
  ~IMemorySource() = default;
};

// operator new and delete; lives as long as the process.
IMemorySource& HeapMemory();

// Holds a pointer to its source, which must outlive every container using it.
template <class T>
class TWipingAllocator {
 public:
  typedef T value_type;
  // A T is a pointer where a hash table allocates its buckets: its size is the one meant.
  static constexpr size_t kBytes = sizeof(T);  // NOLINT(bugprone-sizeof-expression)

  explicit TWipingAllocator(IMemorySource& source) : m_pSource(&source) {}
  template <class U>
  TWipingAllocator(const TWipingAllocator<U>& other) : m_pSource(&other.Source()) {}

  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / kBytes) throw std::bad_alloc();
    void* p = m_pSource->Take(n * kBytes);
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) {
    Wipe(p, n * kBytes);
    m_pSource->Give(p, n * kBytes);
  }

  IMemorySource& Source() const { return *m_pSource; }
  template <class U>
  bool operator==(const TWipingAllocator<U>& other) const {
    return m_pSource == &other.Source();
  }
  template <class U>
  bool operator!=(const TWipingAllocator<U>& other) const {
    return !(*this == other);
  }

 private:
  IMemorySource* m_pSource;
};

}  // namespace mosfact
