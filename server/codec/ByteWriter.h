// Writer that appends big-endian fields to a byte vector. Length fields are reserved as
// handles and patched once their content is complete, so no length is computed by hand.
// Owns the bytes it builds; Take() hands them over.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace authsrv {

class ByteWriter {
 public:
  struct Handle {
    size_t nAt;     // where the length field is
    size_t nWidth;  // 1 or 2 bytes
  };

  void U8(uint8_t v) { m_bytes.push_back(v); }
  void U16(uint16_t v) {
    m_bytes.push_back(static_cast<uint8_t>(v >> 8));
    m_bytes.push_back(static_cast<uint8_t>(v));
  }
  void U32(uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) m_bytes.push_back(static_cast<uint8_t>(v >> shift));
  }
  void U32LE(uint32_t v) {
    for (int shift = 0; shift <= 24; shift += 8) m_bytes.push_back(static_cast<uint8_t>(v >> shift));
  }
  void Bytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    m_bytes.insert(m_bytes.end(), b, b + n);
  }
  void Bytes(const std::vector<uint8_t>& v) { Bytes(v.data(), v.size()); }
  void Text(const std::string& s) { Bytes(s.data(), s.size()); }
  void Zeros(size_t n) { m_bytes.insert(m_bytes.end(), n, 0); }

  Handle Reserve8() { return Reserve(1); }
  Handle Reserve16() { return Reserve(2); }
  // Fills a reserved field with the number of bytes written after it. A count too large for
  // the field marks the whole result as failed rather than writing a length that lies.
  void PatchLength(const Handle& h) { Patch(h, m_bytes.size() - h.nAt - h.nWidth); }
  // Fills a reserved field with the number of bytes from its own start to the end.
  void PatchTotal(const Handle& h) { Patch(h, m_bytes.size() - h.nAt); }

  size_t Size() const { return m_bytes.size(); }
  const std::vector<uint8_t>& View() const { return m_bytes; }
  // The bytes, or nothing when a length did not fit its field.
  std::vector<uint8_t> Take() { return m_bOverflow ? std::vector<uint8_t>() : std::move(m_bytes); }

 private:
  Handle Reserve(size_t n) {
    Handle h{m_bytes.size(), n};
    Zeros(n);
    return h;
  }
  void Patch(const Handle& h, size_t v) {
    if (v >> (8 * h.nWidth) != 0) m_bOverflow = true;
    if (h.nWidth == 2) m_bytes[h.nAt] = static_cast<uint8_t>(v >> 8);
    m_bytes[h.nAt + h.nWidth - 1] = static_cast<uint8_t>(v);
  }

  std::vector<uint8_t> m_bytes;
  bool m_bOverflow = false;
};

}  // namespace authsrv
