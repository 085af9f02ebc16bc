/*
 * Takes wire fields off the front of a borrowed block, building numbers from the bytes View hands
 * out.
 */
#include "wire/BoundedReader.h"

bool BoundedReader::View(int n, const unsigned char*& pBytes) {
  if (n < 0 || n > nLeft_) return false;
  pBytes = p_;
  p_ += n;
  nLeft_ -= n;
  return true;
}

bool BoundedReader::Skip(int n) {
  const unsigned char* p;
  return View(n, p);
}

bool BoundedReader::U8(uint8_t& v) {
  const unsigned char* p;
  if (!View(1, p)) return false;
  v = p[0];
  return true;
}

bool BoundedReader::U16(uint16_t& v) {
  const unsigned char* p;
  if (!View(2, p)) return false;
  v = static_cast<uint16_t>(p[0] << 8 | p[1]);
  return true;
}

bool BoundedReader::U32(uint32_t& v) {
  const unsigned char* p;
  if (!View(4, p)) return false;
  // The casts come before the shifts because a top byte of 0x80 or more, shifted by 24, would
  // overflow a signed int.
  v = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
      static_cast<uint32_t>(p[2]) << 8 | p[3];
  return true;
}
