// A writer that appends wire fields to a PacketBuffer, numbers big-endian.
//
// A length field is reserved as a handle before the bytes it counts and patched once they
// are written; a count that does not fit the field's width marks the writer failed instead
// of being cut, so a packet is either self-consistent or refused. The writer does not own
// the buffer.
#pragma once

#include <stdint.h>

#include "wire/PacketBuffer.h"

class PacketWriter {
 public:
  // A reserved length field. It counts the bytes from nCountFrom to the end at Patch time.
  // Its address is kept (the buffer never moves written bytes), so it must be patched before
  // its position is dropped.
  struct LengthField {
    int nPosition;
    int nWidth;  // 1 or 2 bytes
    int nCountFrom;
    unsigned char* pField;
  };

  explicit PacketWriter(PacketBuffer& buffer) : m_buffer(buffer) {}

  void U8(uint8_t v);
  void U16(uint16_t v);
  void U32(uint32_t v);
  void U32LittleEndian(uint32_t v);
  void Bytes(const void* pData, int n);
  void Zeros(int n);

  // Counts the bytes written after the field.
  LengthField ReserveLength(int nWidth);
  // Counts the bytes from the field's own first byte (a packet's total length).
  LengthField ReserveTotalLength(int nWidth);
  // Writes the count; returns it, or -1 (and the writer fails) when it does not fit.
  int Patch(const LengthField& field);

  bool Ok() const { return !m_bFailed; }
  int Position() const { return m_buffer.Length(); }
  PacketBuffer& Buffer() { return m_buffer; }

 private:
  unsigned char* Append(int n);
  void Fail() { m_bFailed = true; }

  PacketBuffer& m_buffer;
  bool m_bFailed = false;
};
