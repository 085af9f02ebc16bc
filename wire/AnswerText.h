// The answer texts of request 310: a NUL-terminated ANSI text from a fixed field of the
// answer block, sent in UTF-8 behind a one-byte count. One conversion buffer serves every
// text of a packet.
#pragma once

#include "wire/PacketWriter.h"

class AnswerText {
 public:
  // Converts the text; its UTF-8 length, or -1 when the field holds no terminator, the text
  // cannot be converted or is over 255 bytes in UTF-8.
  int Convert(const char* pField, int nFieldSize);
  // The text of the last successful Convert.
  const char* Utf8() const { return m_szUtf8; }
  // Convert, then write the count and the bytes; the count, or -1 when refused.
  int Write(PacketWriter& w, const char* pField, int nFieldSize);

 private:
  char m_szUtf8[1024] = {};
};
