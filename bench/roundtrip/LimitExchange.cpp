#include "bench/roundtrip/LimitExchange.h"

#include <stdint.h>

#include <algorithm>
#include <array>
#include <vector>

#include "bench/roundtrip/Gcm.h"

namespace bench {
namespace {

typedef std::vector<uint8_t> Bytes;
typedef std::array<uint8_t, kGcmNonce> Nonce;

// A packet of nSize bytes: length prefix, clear header, sealed body of zeros. A request is
// sealed alone (pAad null), a reply with the nonce of its request; nonce receives the packet's.
bool SendSealed(const Socket& s, Gcm& cipher, int nSize, int nHeader, const uint8_t* pAad, Nonce& nonce) {
  Bytes packet(size_t(nSize), 0);
  packet[0] = uint8_t(nSize >> 8);
  packet[1] = uint8_t(nSize);
  const size_t nPlain = size_t(nSize - nHeader - kGcmOverhead);
  const Bytes plain(nPlain, 0);
  uint8_t* pSealed = &packet[size_t(nHeader)];
  if (!cipher.Seal(plain.data(), nPlain, pSealed, pAad)) return false;
  std::copy(pSealed, pSealed + kGcmNonce, nonce.begin());
  return WriteFull(s, packet.data(), packet.size());
}

// Reads a packet of nSize bytes and opens its body, as SendSealed sealed it.
bool ReceiveSealed(const Socket& s, Gcm& cipher, int nSize, int nHeader, const uint8_t* pAad, Nonce& nonce) {
  Bytes packet(static_cast<size_t>(nSize));
  if (!ReadFull(s, packet.data(), packet.size())) return false;
  Bytes plain(size_t(nSize - nHeader - kGcmOverhead));
  const uint8_t* pSealed = &packet[size_t(nHeader)];
  std::copy(pSealed, pSealed + kGcmNonce, nonce.begin());
  return cipher.Open(pSealed, size_t(nSize - nHeader), plain.data(), pAad);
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
    Nonce request, reply;  // each reply is sealed with the nonce of the request it answers
    if (ReceiveSealed(s, requests, m_sizes.n308, m_sizes.nRequestHeader, nullptr, request))
      if (SendSealed(s, replies, m_sizes.n309, m_sizes.nReplyHeader, request.data(), reply))
        if (ReceiveSealed(s, requests, m_sizes.n310, m_sizes.nRequestHeader, nullptr, request))
          SendSealed(s, replies, m_sizes.n311, m_sizes.nReplyHeader, request.data(), reply);
    uint8_t end;
    ReadFull(s, &end, 1);  // until the client closes
  }
}

bool RunLimitExchange(int nPort, const PacketSizes& sizes, const std::string& strKeyText) {
  Gcm requests(strKeyText, "request");
  Gcm replies(strKeyText, "reply");
  Socket s = ConnectLoopback(nPort);
  Nonce request, reply;
  return s.Valid() && SendSealed(s, requests, sizes.n308, sizes.nRequestHeader, nullptr, request) &&
         ReceiveSealed(s, replies, sizes.n309, sizes.nReplyHeader, request.data(), reply) &&
         SendSealed(s, requests, sizes.n310, sizes.nRequestHeader, nullptr, request) &&
         ReceiveSealed(s, replies, sizes.n311, sizes.nReplyHeader, request.data(), reply);
}

}  // namespace bench
