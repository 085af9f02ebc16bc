// A writer of expected packets and crafted input for the tests: big-endian numbers (and the
// one little-endian form of the request timestamp) and raw bytes, written from the wire tables
// rather than with the codec under test, so that a misreading cannot cancel itself out.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace mosri_test {

typedef std::vector<unsigned char> Bytes;

class ByteWriter {
 public:
  ByteWriter& U8(unsigned v);
  ByteWriter& U16(unsigned v);
  ByteWriter& U32(uint32_t v);
  ByteWriter& U32LittleEndian(uint32_t v);
  ByteWriter& Raw(const void* pData, size_t nLen);
  ByteWriter& Raw(const Bytes& data) { return Raw(data.data(), data.size()); }
  ByteWriter& Raw(const std::string& text) { return Raw(text.data(), text.size()); }
  ByteWriter& Zeros(size_t n) { return Raw(Bytes(n)); }
  // A text behind a 1-byte (T) or 2-byte (G) count of its bytes.
  ByteWriter& Text8(const std::string& text) { return U8(unsigned(text.size())).Raw(text); }
  ByteWriter& Text16(const std::string& text) { return U16(unsigned(text.size())).Raw(text); }
  const Bytes& Get() const { return m_bytes; }
  size_t Size() const { return m_bytes.size(); }

 private:
  Bytes m_bytes;
};

}  // namespace mosri_test
