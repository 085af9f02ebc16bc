#include "wire/PacketWriter.h"

#include <string.h>

unsigned char* PacketWriter::Append(int n) { return m_buffer.PointerAt(m_buffer.Reserve(n)); }

void PacketWriter::U8(uint8_t v) { *Append(1) = v; }

void PacketWriter::U16(uint16_t v) {
  unsigned char* p = Append(2);
  p[0] = static_cast<unsigned char>(v >> 8);
  p[1] = static_cast<unsigned char>(v);
}

void PacketWriter::U32(uint32_t v) {
  unsigned char* p = Append(4);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

void PacketWriter::U32LittleEndian(uint32_t v) {
  unsigned char* p = Append(4);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void PacketWriter::Bytes(const void* pData, int n) {
  if (n > 0) memcpy(Append(n), pData, n);
}

void PacketWriter::Zeros(int n) {
  if (n > 0) memset(Append(n), 0, n);
}

PacketWriter::LengthField PacketWriter::ReserveLength(int nWidth) {
  const int nPosition = m_buffer.Reserve(nWidth);
  return LengthField{nPosition, nWidth, nPosition + nWidth, m_buffer.PointerAt(nPosition)};
}

PacketWriter::LengthField PacketWriter::ReserveTotalLength(int nWidth) {
  const int nPosition = m_buffer.Reserve(nWidth);
  return LengthField{nPosition, nWidth, nPosition, m_buffer.PointerAt(nPosition)};
}

int PacketWriter::Patch(const LengthField& field) {
  const int nCount = m_buffer.Length() - field.nCountFrom;
  if (nCount < 0 || nCount >= (1 << (8 * field.nWidth)) || !field.pField ||
      field.nPosition + field.nWidth > m_buffer.Length()) {
    Fail();
    return -1;
  }
  unsigned char* p = field.pField;
  if (field.nWidth == 2) *p++ = static_cast<unsigned char>(nCount >> 8);
  *p = static_cast<unsigned char>(nCount);
  return nCount;
}
