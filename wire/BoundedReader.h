// Reads wire fields front to back from a block it does not own, numbers big-endian. Every
// read goes through View, which refuses (and consumes nothing) when fewer bytes are left
// than asked for, so a parser made of "if (!r.U16(x)) return 0;" lines cannot read past the
// end of its block. The reads are inline: a reply is some hundred of them.
#pragma once

#include <stdint.h>

class BoundedReader {
 public:
  BoundedReader(const unsigned char* pData, int nLength)
      : m_p(pData), m_nLeft(pData && nLength > 0 ? nLength : 0) {}

  // The next n bytes, in place (valid as long as the block), and moves past them.
  bool View(int n, const unsigned char*& pBytes) {
    if (n < 0 || n > m_nLeft) return false;
    pBytes = m_p;
    m_p += n;
    m_nLeft -= n;
    return true;
  }
  bool Skip(int n) {
    const unsigned char* p;
    return View(n, p);
  }
  bool U8(uint8_t& v) {
    const unsigned char* p;
    if (!View(1, p)) return false;
    v = p[0];
    return true;
  }
  bool U16(uint16_t& v) {
    const unsigned char* p;
    if (!View(2, p)) return false;
    v = static_cast<uint16_t>(p[0] << 8 | p[1]);
    return true;
  }
  bool U32(uint32_t& v) {
    const unsigned char* p;
    if (!View(4, p)) return false;
    v = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
        static_cast<uint32_t>(p[2]) << 8 | p[3];
    return true;
  }

  // Everything left, in place.
  const unsigned char* Rest() const { return m_p; }
  int Left() const { return m_nLeft; }

 private:
  const unsigned char* m_p;
  int m_nLeft;
};
