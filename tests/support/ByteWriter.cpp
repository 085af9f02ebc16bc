#include "support/ByteWriter.h"

namespace mosri_test {

ByteWriter& ByteWriter::U8(unsigned v) {
  m_bytes.push_back(static_cast<unsigned char>(v));
  return *this;
}

ByteWriter& ByteWriter::U16(unsigned v) { return U8(v >> 8).U8(v); }

ByteWriter& ByteWriter::U32(uint32_t v) { return U16(v >> 16).U16(v & 0xFFFF); }

ByteWriter& ByteWriter::U32LittleEndian(uint32_t v) { return U8(v).U8(v >> 8).U8(v >> 16).U8(v >> 24); }

ByteWriter& ByteWriter::Raw(const void* pData, size_t nLen) {
  const unsigned char* p = static_cast<const unsigned char*>(pData);
  m_bytes.insert(m_bytes.end(), p, p + nLen);
  return *this;
}

}  // namespace mosri_test
