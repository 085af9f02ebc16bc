// A block of n units for one call: on the stack when it is small, as a packet body or a text
// field mostly is, else on the heap. Saves an allocation per call where a vector would make one.
#pragma once

#include <string.h>

#include <memory>
#include <type_traits>

template <class T, int kStackUnits>
class ScratchBlock {
  static_assert(std::is_trivially_copyable<T>::value, "plain units only: the block may be left unfilled");

 public:
  // kUnfilled only for a caller that writes what it reads.
  enum Fill { kZeroed, kUnfilled };

  ScratchBlock(int n, Fill fill) : m_p(n > kStackUnits ? new T[n] : m_aStack) {
    if (m_p != m_aStack) m_pHeap.reset(m_p);
    if (fill == kZeroed && n > 0) memset(m_p, 0, sizeof(T) * n);
  }
  ScratchBlock(const ScratchBlock&) = delete;
  ScratchBlock& operator=(const ScratchBlock&) = delete;

  T* Data() { return m_p; }

 private:
  T m_aStack[kStackUnits];
  T* m_p;
  std::unique_ptr<T[]> m_pHeap;
};

// A packet body, zero-filled: a request 310 or reply 309 with five items of short texts is a few
// hundred bytes.
class BodyBytes : public ScratchBlock<unsigned char, 2048> {
 public:
  explicit BodyBytes(int n) : ScratchBlock(n, kZeroed) {}
};
