// Cuts a received byte stream into whole packets. Every packet begins with its total length
// (the prefix included) as a big-endian number of 1 to 4 bytes. The framer never holds more
// than one packet's worth of bytes beyond the limit: a length above the limit, or below the
// prefix's own width, makes the stream unusable (the connection must be closed).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace mosfact {

class PacketFramer {
 public:
  enum Result { NEED_MORE, PACKET, TOO_LONG, TOO_SHORT };

  // nLengthBytes 1 to 4; nMaxPacket at least nLengthBytes.
  PacketFramer(int nLengthBytes, uint32_t nMaxPacket);

  void Feed(const uint8_t* pData, size_t n);
  // The next whole packet: PACKET with pPacket/nPacket valid until the next Feed or Next.
  // TOO_LONG / TOO_SHORT: the length of the packet in front (nPacket) breaks the rules; the
  // framer then stays in that state.
  Result Next(const uint8_t** ppPacket, size_t* pnPacket);
  void Reset();
  size_t Buffered() const { return m_buffer.size() - m_nConsumed; }
  uint32_t Limit() const { return m_nMaxPacket; }

 private:
  int m_nLengthBytes;
  uint32_t m_nMaxPacket;
  std::vector<uint8_t> m_buffer;
  size_t m_nConsumed = 0;  // bytes of m_buffer already handed out
};

}  // namespace mosfact
