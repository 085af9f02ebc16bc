// A zero-filled block of bytes for one call: on the stack when it is small, as a packet body
// mostly is, else on the heap. Saves an allocation per packet where a vector would make one.
#pragma once

#include <string.h>

#include <memory>

template <int kStackBytes>
class ScratchBytes {
 public:
  explicit ScratchBytes(int n) : p_(n > kStackBytes ? new unsigned char[n] : aStack_) {
    if (p_ != aStack_) heap_.reset(p_);
    if (n > 0) memset(p_, 0, n);
  }
  ScratchBytes(const ScratchBytes&) = delete;
  ScratchBytes& operator=(const ScratchBytes&) = delete;

  unsigned char* Data() { return p_; }

 private:
  unsigned char aStack_[kStackBytes];
  unsigned char* p_;
  std::unique_ptr<unsigned char[]> heap_;
};

// A packet body: a request 310 or reply 309 with five items of short texts is a few hundred
// bytes.
using BodyBytes = ScratchBytes<2048>;
