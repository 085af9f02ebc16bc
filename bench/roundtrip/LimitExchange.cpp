#include "bench/roundtrip/LimitExchange.h"

#include <stdint.h>

#include <vector>

#include "bench/roundtrip/Gcm.h"

namespace bench {
namespace {

typedef std::vector<uint8_t> Bytes;

// A packet of nSize bytes: length prefix, clear header, sealed body of zeros.
bool SendSealed(const Socket& s, Gcm& cipher, int nSize, int nHeader) {
  Bytes packet(size_t(nSize), 0);
  packet[0] = uint8_t(nSize >> 8);
  packet[1] = uint8_t(nSize);
  const size_t nPlain = size_t(nSize - nHeader - kGcmOverhead);
  const Bytes plain(nPlain, 0);
  return cipher.Seal(plain.data(), nPlain, &packet[size_t(nHeader)]) && WriteFull(s, packet.data(), packet.size());
}

// Reads a packet of nSize bytes and opens its body.
bool ReceiveSealed(const Socket& s, Gcm& cipher, int nSize, int nHeader) {
  Bytes packet(static_cast<size_t>(nSize));
  if (!ReadFull(s, packet.data(), packet.size())) return false;
  Bytes plain(size_t(nSize - nHeader - kGcmOverhead));
  return cipher.Open(&packet[size_t(nHeader)], size_t(nSize - nHeader), plain.data());
}

}  // namespace

LimitServer::LimitServer(const PacketSizes& sizes, const std::string& strKeyText)
    : m_sizes(sizes), m_strKeyText(strKeyText), m_listener(ListenLoopback(&m_nPort)),
      m_thread([this] { Serve(); }) {}

LimitServer::~LimitServer() {
  m_bStop = true;
  Socket wake = ConnectLoopback(m_nPort);  // unblocks accept
  m_thread.join();
}

void LimitServer::Serve() {
  while (!m_bStop) {
    Socket s = Accept(m_listener);
    if (m_bStop || !s.Valid()) continue;
    // The server learns the account from the request, so it derives the keys per connection.
    Gcm requests(m_strKeyText, "request");
    Gcm replies(m_strKeyText, "reply");
    if (ReceiveSealed(s, requests, m_sizes.n308, m_sizes.nRequestHeader))
      if (SendSealed(s, replies, m_sizes.n309, m_sizes.nReplyHeader))
        if (ReceiveSealed(s, requests, m_sizes.n310, m_sizes.nRequestHeader))
          SendSealed(s, replies, m_sizes.n311, m_sizes.nReplyHeader);
    uint8_t end;
    ReadFull(s, &end, 1);  // until the client closes
  }
}

bool RunLimitExchange(int nPort, const PacketSizes& sizes, const std::string& strKeyText) {
  Gcm requests(strKeyText, "request");
  Gcm replies(strKeyText, "reply");
  Socket s = ConnectLoopback(nPort);
  return s.Valid() && SendSealed(s, requests, sizes.n308, sizes.nRequestHeader) &&
         ReceiveSealed(s, replies, sizes.n309, sizes.nReplyHeader) &&
         SendSealed(s, requests, sizes.n310, sizes.nRequestHeader) &&
         ReceiveSealed(s, replies, sizes.n311, sizes.nReplyHeader);
}

}  // namespace bench
