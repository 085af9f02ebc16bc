#include "framework/net/PacketFramer.h"

#include "base/Check.h"

namespace mosfact {

PacketFramer::PacketFramer(int nLengthBytes, uint32_t nMaxPacket)
    : m_nLengthBytes(nLengthBytes), m_nMaxPacket(nMaxPacket) {}

void PacketFramer::Reset() {
  std::vector<uint8_t>().swap(m_buffer);  // a closed connection keeps no room for packets
  m_nConsumed = 0;
}

void PacketFramer::Feed(const uint8_t* pData, size_t n) {
  if (m_nConsumed > 0) {  // drop what was handed out before growing
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<ptrdiff_t>(m_nConsumed));
    m_nConsumed = 0;
  }
  if (n > 0) m_buffer.insert(m_buffer.end(), pData, pData + n);
}

PacketFramer::Result PacketFramer::Next(const uint8_t** ppPacket, size_t* pnPacket) {
  MOSRI_ASSERT(m_nConsumed <= m_buffer.size());  // what was handed out lies within the buffer
  const size_t nAvailable = m_buffer.size() - m_nConsumed;
  const size_t nPrefix = static_cast<size_t>(m_nLengthBytes);
  if (nAvailable < nPrefix) return NEED_MORE;
  const uint8_t* p = m_buffer.data() + m_nConsumed;
  uint32_t nLength = 0;
  for (size_t k = 0; k < nPrefix; ++k) nLength = (nLength << 8) | p[k];
  *pnPacket = nLength;
  if (nLength < nPrefix) return TOO_SHORT;
  if (nLength > m_nMaxPacket) return TOO_LONG;
  if (nAvailable < nLength) return NEED_MORE;
  *ppPacket = p;
  m_nConsumed += nLength;
  return PACKET;
}

}  // namespace mosfact
