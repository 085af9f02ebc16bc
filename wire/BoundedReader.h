// Reads wire fields front to back from a block it does not own, numbers big-endian. Every
// read goes through View, which refuses (and consumes nothing) when fewer bytes are left
// than asked for, so a parser made of "if (!r.U16(x)) return 0;" lines cannot read past the
// end of its block.
#pragma once

#include <stdint.h>

class BoundedReader {
 public:
  BoundedReader(const unsigned char* pData, int nLength)
      : p_(pData), nLeft_(pData && nLength > 0 ? nLength : 0) {}

  // The next n bytes, in place (valid as long as the block), and moves past them.
  bool View(int n, const unsigned char*& pBytes);
  bool Skip(int n);
  bool U8(uint8_t& v);
  bool U16(uint16_t& v);
  bool U32(uint32_t& v);

  // Everything left, in place.
  const unsigned char* Rest() const { return p_; }
  int Left() const { return nLeft_; }

 private:
  const unsigned char* p_;
  int nLeft_;
};
