// The fields of a send record, read where the caller's bytes lie. Those bytes need not be
// aligned for the record type, so a number is copied out of its bytes and a text or byte field
// is used in place; nothing copies the record as a whole. A reader covers one record, or one
// part of it such as an item of the answer block, and refuses, as BoundedReader does, every read
// that does not lie wholly inside that span. The check is inline: the encoders read some sixty
// fields a packet, and a call per field would cost more than the copy it replaces.
#pragma once

#include <stddef.h>
#include <string.h>

class RecordReader {
 public:
  RecordReader(const void* pRecord, size_t nSize)
      : m_p(static_cast<const unsigned char*>(pRecord)), m_nSize(pRecord ? nSize : 0) {}

  // The nSize bytes at nOffset, in place; null when they are not all inside the span.
  const unsigned char* Bytes(size_t nOffset, size_t nSize) const {
    return nOffset <= m_nSize && nSize <= m_nSize - nOffset ? m_p + nOffset : nullptr;
  }
  const char* Text(size_t nOffset, size_t nSize) const {
    return reinterpret_cast<const char*>(Bytes(nOffset, nSize));
  }
  // A number in host order, as the record holds it; false when it is not inside the span.
  template <class T>
  bool Number(size_t nOffset, T& v) const {
    const unsigned char* p = Bytes(nOffset, sizeof v);
    if (p) memcpy(&v, p, sizeof v);
    return p != nullptr;
  }
  // The part of nSize bytes at nOffset; an empty reader when it is not inside the span.
  RecordReader Part(size_t nOffset, size_t nSize) const { return RecordReader(Bytes(nOffset, nSize), nSize); }

 private:
  const unsigned char* m_p;
  size_t m_nSize;
};
