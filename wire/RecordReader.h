// The fields of a send record, read where the caller's bytes lie. Those bytes need not be
// aligned for the record type, so a number is copied out of its bytes and a text or byte field
// is used in place; nothing copies the record as a whole. A reader covers one record, or one
// part of it such as an item of the answer block, and every read goes through a BoundedReader
// over that span: an offset that does not fit reads nothing instead of what lies past it.
#pragma once

#include <stddef.h>
#include <string.h>

#include "wire/BoundedReader.h"

class RecordReader {
 public:
  RecordReader(const void* pRecord, size_t nSize)
      : p_(static_cast<const unsigned char*>(pRecord)), n_(pRecord ? nSize : 0) {}

  // The nSize bytes at nOffset, in place; null when they are not all inside the span.
  const unsigned char* Bytes(size_t nOffset, size_t nSize) const {
    BoundedReader r(p_, int(n_));
    const unsigned char* p = nullptr;
    if (nOffset > n_ || nSize > n_ || !r.Skip(int(nOffset)) || !r.View(int(nSize), p)) return nullptr;
    return p;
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
  const unsigned char* p_;
  size_t n_;
};
