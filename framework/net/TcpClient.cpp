#include "framework/net/TcpClient.h"

#include <string.h>

#include <asio/post.hpp>
#include <asio/write.hpp>

#include "framework/config/FileBytes.h"
#include "framework/factory/Framework.h"

namespace mosfact {
namespace {

LogFacility& Log() { return TheFramework().log; }

}  // namespace

struct CTcpClient::ReadBuffer {
  uint8_t bytes[16384];
};

CTcpClient::CTcpClient()
    : TServiceComponent<ITcpClient>(MOSRI_ID_TCP_CLIENT),
      m_socket(TheFramework().pump.Context()),
      m_framer(MOSRI_TCP_DEFAULT_LENGTH_BYTES, MOSRI_TCP_DEFAULT_MAX_PACKET) {}

int CTcpClient::LoadServerList(const char* lpszPath, const char* lpszSection) {
  std::string bytes;
  std::string strWhy;
  if (!ReadFileBytes(lpszPath, MAX_CONFIG_FILE_BYTES, bytes, strWhy)) {
    Log().Error(MOSRI_ID_TCP_CLIENT, "LoadServerList: the server list \"%s\" %s.",
                lpszPath ? lpszPath : "(null)", strWhy.c_str());
    return 0;
  }
  std::vector<ServerAddress> servers;
  std::string strError;
  if (!ParseServerList(bytes.data(), bytes.size(), lpszSection, servers, strError)) {
    Log().Error(MOSRI_ID_TCP_CLIENT, "LoadServerList: the server list \"%s\" is unusable: %s.", lpszPath,
                strError.c_str());
    return 0;
  }
  if (m_state == CONNECTING) {
    // The walk in progress was over the old list.
    Log().Trace(MOSRI_ID_TCP_CLIENT, "LoadServerList: the connect attempt in progress is dropped.");
    Drop();
  }
  m_servers.swap(servers);
  m_nServer = SIZE_MAX;
  Log().Trace(MOSRI_ID_TCP_CLIENT, "LoadServerList: %d servers in section %s of \"%s\".",
              static_cast<int>(m_servers.size()), lpszSection, lpszPath);
  return static_cast<int>(m_servers.size());
}

void CTcpClient::SetConfig(const void* pConfig) {
  if (!pConfig) return;
  DWORD dwSize = 0;
  memcpy(&dwSize, pConfig, sizeof dwSize);
  if (dwSize != MOSRI_TCP_CONFIG_SIZE) {
    Log().Error(MOSRI_ID_TCP_CLIENT, "SetConfig: the block says it has %u bytes, not %d; ignored.",
                static_cast<unsigned>(dwSize), static_cast<int>(MOSRI_TCP_CONFIG_SIZE));
    return;
  }
  TcpClientConfig config;
  memcpy(&config, pConfig, sizeof config);
  const DWORD dwFamily = config.dwAddressFamily;
  if (dwFamily != 0 && dwFamily != 4 && dwFamily != 6) {
    Log().Error(MOSRI_ID_TCP_CLIENT, "SetConfig: address family %u is not 0, 4 or 6; ignored.",
                static_cast<unsigned>(dwFamily));
    return;
  }
  if (config.dwMaxPacketBytes != 0 && config.dwMaxPacketBytes < 4) {
    Log().Error(MOSRI_ID_TCP_CLIENT, "SetConfig: a packet limit of %u bytes is below 4; ignored.",
                static_cast<unsigned>(config.dwMaxPacketBytes));
    return;
  }
  if (config.dwConnectTimeoutMs != 0) {
    m_connectTimeout = std::chrono::milliseconds(config.dwConnectTimeoutMs);
  }
  m_nConfigMaxPacket = config.dwMaxPacketBytes;
  m_dwAddressFamily = dwFamily;
}

void CTcpClient::SetOptionA(int nNoDelay) {
  m_bNoDelay = nNoDelay != 0;
  if (m_state == CONNECTED) ApplySocketOptions();
}

void CTcpClient::SetOptionB(int nKeepAlive) {
  m_bKeepAlive = nKeepAlive != 0;
  if (m_state == CONNECTED) ApplySocketOptions();
}

void CTcpClient::SetOptionC(int nMaxPacket, int nLengthBytes, int) {
  if (nLengthBytes < 1 || nLengthBytes > 4 || nMaxPacket < nLengthBytes) {
    Log().Error(MOSRI_ID_TCP_CLIENT,
                "SetOptionC: a limit of %d bytes with a %d-byte length prefix is unusable; ignored.",
                nMaxPacket, nLengthBytes);
    return;
  }
  // Takes effect with the next connection: a stream is never cut by two rules.
  m_nMaxPacket = static_cast<uint32_t>(nMaxPacket);
  m_nLengthBytes = nLengthBytes;
}

void CTcpClient::Activate() {}

int CTcpClient::Connect() { return StartWalk(0); }

int CTcpClient::Reconnect() { return StartWalk(m_nServer == SIZE_MAX ? 0 : m_nServer + 1); }

void CTcpClient::Close() { Drop(); }

void CTcpClient::Drop() {
  ++m_nGeneration;
  TheFramework().pump.Close(m_socket);
  m_deadline.Drop();
  m_framer.Reset();
  m_readBuffer.reset();
  m_sendQueue.clear();
  m_state = IDLE;
}

int CTcpClient::Send(const void* pData, int nLen) {
  if (m_state != CONNECTED) {
    Log().Error(MOSRI_ID_TCP_CLIENT, "Send: not connected; %d bytes not sent.", nLen);
    return 0;
  }
  if (!pData || nLen <= 0) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(pData);
  size_t n = static_cast<size_t>(nLen);
#if !defined(_WIN32)
  // The socket is non-blocking: what the kernel takes at once needs no write operation and no
  // completion handler; the rest waits in the queue. Failures still reach the sinks from the
  // pump.
  if (m_sendQueue.empty()) {
    asio::error_code ec;
    const size_t nSent = m_socket.write_some(asio::buffer(p, n), ec);
    if (ec && ec != asio::error::would_block && ec != asio::error::try_again) {
      auto self = Keep();
      const unsigned long long nGeneration = m_nGeneration;
      asio::post(m_socket.get_executor(), [this, self, nGeneration, ec] {
        if (nGeneration == m_nGeneration) SendFailed(ec);
      });
      return 1;
    }
    p += nSent;
    n -= nSent;
    if (n == 0) return 1;
  }
#endif
  m_sendQueue.push_back(std::make_shared<const std::vector<uint8_t>>(p, p + n));
  if (m_sendQueue.size() == 1) StartWrite();
  return 1;
}

void CTcpClient::SendFailed(const asio::error_code& ec) {
  Log().Error(MOSRI_ID_TCP_CLIENT, "Send failed: %s.", ec.message().c_str());
  Lost(MOSRI_TCP_CLOSED_ON_ERROR);
}

void CTcpClient::StartWrite() {
  auto self = Keep();
  const unsigned long long nGeneration = m_nGeneration;
  std::shared_ptr<const std::vector<uint8_t>> bytes = m_sendQueue.front();
  asio::async_write(m_socket, asio::buffer(*bytes),
                    [this, self, nGeneration, bytes](const asio::error_code& ec, size_t) {
                      if (nGeneration != m_nGeneration) return;
                      if (ec) {
                        SendFailed(ec);
                        return;
                      }
                      m_sendQueue.pop_front();
                      if (!m_sendQueue.empty()) StartWrite();
                    });
}

void CTcpClient::StartRead() {
  auto self = Keep();
  const unsigned long long nGeneration = m_nGeneration;
  if (!m_readBuffer) m_readBuffer.reset(new ReadBuffer);  // default-initialised: no zero fill
  std::shared_ptr<ReadBuffer> buffer = m_readBuffer;
  m_socket.async_read_some(asio::buffer(buffer->bytes),
                           [this, self, nGeneration, buffer](const asio::error_code& ec, size_t nBytes) {
                             if (nGeneration != m_nGeneration) return;
                             if (ec == asio::error::eof) {
                               Log().Trace(MOSRI_ID_TCP_CLIENT, "The server closed the connection.");
                               Lost(MOSRI_TCP_CLOSED_BY_PEER);
                             } else if (ec) {
                               Log().Error(MOSRI_ID_TCP_CLIENT, "Receive failed: %s.", ec.message().c_str());
                               Lost(MOSRI_TCP_CLOSED_ON_ERROR);
                             } else {
                               Received(buffer->bytes, nBytes);
                             }
                           });
}

void CTcpClient::Received(const uint8_t* pBytes, size_t nBytes) {
  m_framer.Feed(pBytes, nBytes);
  const unsigned long long nGeneration = m_nGeneration;
  for (;;) {
    const uint8_t* pPacket = nullptr;
    size_t nPacket = 0;
    switch (m_framer.Next(&pPacket, &nPacket)) {
      case PacketFramer::NEED_MORE:
        StartRead();
        return;
      case PacketFramer::TOO_LONG:
        Log().Error(MOSRI_ID_TCP_CLIENT, "A packet of %u bytes is over the limit of %u; closing.",
                    static_cast<unsigned>(nPacket), static_cast<unsigned>(m_framer.Limit()));
        Lost(MOSRI_TCP_PACKET_TOO_LONG);
        return;
      case PacketFramer::TOO_SHORT:
        Log().Error(MOSRI_ID_TCP_CLIENT, "A packet says it has %u bytes, less than its length; closing.",
                    static_cast<unsigned>(nPacket));
        Lost(MOSRI_TCP_BAD_LENGTH);
        return;
      case PacketFramer::PACKET: {
        // A copy: a sink that closes the connection empties the framer under its feet.
        const std::vector<uint8_t> packet(pPacket, pPacket + nPacket);
        Fire(true, [&](ITcpClientSink* pSink) {
          pSink->OnReceive(packet.data(), static_cast<int>(packet.size()));
        });
        if (Released() || nGeneration != m_nGeneration) return;
        break;
      }
    }
  }
}

void CTcpClient::Lost(DWORD dwReason) {
  Drop();
  Fire(false, [dwReason](ITcpClientSink* pSink) { pSink->OnClose(dwReason); });
}

}  // namespace mosfact
