/*
 * Reads counted texts into fixed fields; both counted forms fetch their count and leave the rest
 * to ReadText.
 */
#include "wire/ReplyText.h"

#include "wire/TextConversion.h"

bool ReadText(BoundedReader& r, int nBytes, char* pField, int nFieldSize) {
  const unsigned char* pBytes;
  if (!r.View(nBytes, pBytes)) return false;
  // The result is ignored: the bytes are already consumed, so a failed conversion loses this text
  // alone.
  Utf8ToAnsi(pField, nFieldSize, reinterpret_cast<const char*>(pBytes), nBytes);
  return true;
}

bool ReadText8(BoundedReader& r, char* pField, int nFieldSize) {
  uint8_t chLength;
  return r.U8(chLength) && ReadText(r, chLength, pField, nFieldSize);
}

bool ReadText16(BoundedReader& r, char* pField, int nFieldSize) {
  uint16_t ushLength;
  return r.U16(ushLength) && ReadText(r, ushLength, pField, nFieldSize);
}
