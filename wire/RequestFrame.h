// The frame both requests share: the outer header with the game signature, the body head,
// and at the end the body sealed in place by the request cipher (component 1046) under the
// record's key text, then the total length written last.
#pragma once

#include "wire/PacketWriter.h"
#include "wire/RecordReader.h"
#include "wire/Records.h"

class RequestFrame {
 public:
  explicit RequestFrame(PacketWriter& writer) : m_writer(writer) {}

  // Writes the header and the 24-byte body head from the request head the reader covers; the
  // command's fields follow. False when the signature is longer than its field or than one
  // length byte can count.
  bool Begin(const RecordReader& head, DWORD dwBodyUin);
  // Seals the body and patches the total length. False when no cipher is available, it
  // reports no output or more than a packet can hold, or the packet is longer than its
  // 16-bit length can count.
  bool Finish();

 private:
  PacketWriter& m_writer;
  // The record's key text, terminated here: a field filled to its end without a terminator
  // is used as its 512 characters, never read past.
  char m_szKeyText[REQ_KEY_TEXT_CHARS + 1] = {};
  PacketWriter::LengthField m_total{};
  int m_nBodyStart = 0;
};
