// Bounded reader over a byte range: every read checks the bytes left first and does nothing
// when they are too few, so a parser is a sequence of checked reads with no offset arithmetic.
// Does not own the bytes; they must outlive the reader.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace authsrv {

class ByteReader {
 public:
  ByteReader(const uint8_t* pData, size_t nSize) : m_pData(pData), m_nSize(nSize) {}
  explicit ByteReader(const std::vector<uint8_t>& data) : ByteReader(data.data(), data.size()) {}

  size_t Left() const { return m_nSize - m_nPos; }
  bool AtEnd() const { return m_nPos == m_nSize; }

  // Hands out the next n bytes (pointer into the range) and moves past them.
  bool Read(size_t n, const uint8_t*& p) {
    if (Left() < n) return false;
    p = m_pData + m_nPos;
    m_nPos += n;
    return true;
  }
  bool Skip(size_t n) {
    const uint8_t* p = nullptr;
    return Read(n, p);
  }
  bool ReadU8(uint8_t& v) {
    const uint8_t* p = nullptr;
    if (!Read(1, p)) return false;
    v = p[0];
    return true;
  }
  bool ReadU16(uint16_t& v) {  // big-endian
    const uint8_t* p = nullptr;
    if (!Read(2, p)) return false;
    v = static_cast<uint16_t>(p[0] << 8 | p[1]);
    return true;
  }
  bool ReadU32(uint32_t& v) {  // big-endian
    const uint8_t* p = nullptr;
    if (!Read(4, p)) return false;
    v = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
        static_cast<uint32_t>(p[2]) << 8 | p[3];
    return true;
  }
  bool ReadU32LE(uint32_t& v) {
    const uint8_t* p = nullptr;
    if (!Read(4, p)) return false;
    v = static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
        static_cast<uint32_t>(p[1]) << 8 | p[0];
    return true;
  }
  bool ReadBytes(size_t n, std::vector<uint8_t>& out) {
    const uint8_t* p = nullptr;
    if (!Read(n, p)) return false;
    out.assign(p, p + n);
    return true;
  }
  bool ReadText(size_t n, std::string& out) {
    const uint8_t* p = nullptr;
    if (!Read(n, p)) return false;
    out.assign(reinterpret_cast<const char*>(p), n);
    return true;
  }
  // A sub-reader over the next n bytes (for a field whose length is given before it).
  bool Sub(size_t n, ByteReader& sub) {
    const uint8_t* p = nullptr;
    if (!Read(n, p)) return false;
    sub = ByteReader(p, n);
    return true;
  }

 private:
  const uint8_t* m_pData;
  size_t m_nSize;
  size_t m_nPos = 0;
};

}  // namespace authsrv
