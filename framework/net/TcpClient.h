// The TCP client (component 1131) on asio: a framed connection to one server of a server list.
//
// Every handler runs inside the event pump (RunEvents), so sinks are called there only. Each
// connection and each connect attempt has a generation: Close, Connect, Reconnect, a failed
// attempt and Release change it, and a handler or an event round of an older generation stops
// at once. Handlers hold a reference to the client (Keep), so Release from inside an event or
// with I/O pending deletes it only once nothing refers to it any more. A connection closed from
// inside an event goes to the pump, which closes it when that event's handler returns.
#pragma once

#include <stdint.h>

#include <asio/ip/tcp.hpp>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "framework/config/ServerList.h"
#include "framework/factory/Framework.h"
#include "framework/factory/ServiceComponent.h"
#include "framework/net/PacketFramer.h"
#include "mosri/TcpClient.h"

namespace mosfact {

class CTcpClient : public TServiceComponent<ITcpClient> {
 public:
  CTcpClient();

  int LoadServerList(const char* lpszPath, const char* lpszSection) override;
  int Reserved4() override { return 0; }
  int Reserved5() override { return 0; }
  int Reserved6() override { return 0; }
  int Reserved7() override { return 0; }
  void SetConfig(const void* pConfig) override;
  void SetOptionA(int nNoDelay) override;
  void SetOptionB(int nKeepAlive) override;
  void SetOptionC(int nMaxPacket, int nLengthBytes, int nFlags) override;
  void Activate() override;
  int Connect() override;
  void Close() override;
  int Reconnect() override;
  int Send(const void* pData, int nLen) override;

 private:
  enum State { IDLE, CONNECTING, CONNECTED };

  void Shutdown() override { Drop(); }
  // Ends the connection or attempt in progress, without an event.
  void Drop();

  // Connecting (TcpConnector.cpp): the walk over the server list.
  int StartWalk(size_t nFirst);
  void TryServer();
  void Resolve(const std::string& strHost, uint16_t nPort, unsigned long long nGeneration);
  void ConnectTo(const std::vector<asio::ip::tcp::endpoint>& endpoints, unsigned long long nGeneration);
#if !defined(_WIN32)
  void ConnectNext(unsigned long long nGeneration, asio::error_code ec);
  void WaitConnected(unsigned long long nGeneration);
  void ConnectDone(unsigned long long nGeneration, const asio::error_code& ec);
#endif
  void AttemptFailed(const std::string& strReason);
  void Connected();
  void ApplySocketOptions();

  // The connection.
  void StartRead();
  void Received(const uint8_t* pBytes, size_t nBytes);
  void StartWrite();
  void SendFailed(const asio::error_code& ec);
  void Lost(DWORD dwReason);

  // Delivers one event to the sinks; with bSameConnection the round stops when a sink
  // closes, reconnects or releases the client.
  template <class Fn>
  void Fire(bool bSameConnection, Fn fn);

  asio::ip::tcp::socket m_socket;
  EventPump::Deadline m_deadline;  // of the connect attempt in progress
  unsigned long long m_nGeneration = 0;
  State m_state = IDLE;

  std::vector<ServerAddress> m_servers;
  size_t m_nServer = SIZE_MAX;  // the server in use or tried last; none yet
  size_t m_nTriesLeft = 0;
#if !defined(_WIN32)
  std::vector<asio::ip::tcp::endpoint> m_endpoints;  // of the server being tried
  size_t m_nEndpoint = 0;                            // the one being tried
#endif

  std::chrono::milliseconds m_connectTimeout{MOSRI_TCP_DEFAULT_CONNECT_TIMEOUT_MS};
  uint32_t m_nMaxPacket = MOSRI_TCP_DEFAULT_MAX_PACKET;  // SetOptionC
  uint32_t m_nConfigMaxPacket = 0;  // the host's block; when set, it wins over SetOptionC
  int m_nLengthBytes = MOSRI_TCP_DEFAULT_LENGTH_BYTES;
  DWORD m_dwAddressFamily = 0;  // 0 any, 4, 6
  bool m_bNoDelay = false;
  bool m_bKeepAlive = false;

  PacketFramer m_framer;
  // Made when a connection opens and dropped when it ends, so an idle client holds none;
  // shared with the read in flight, which may outlive a Close. Not zero-filled: only the bytes
  // a read delivered are looked at.
  struct ReadBuffer;
  std::shared_ptr<ReadBuffer> m_readBuffer;
  // Front: being written. Shared with the write in flight, which may outlive a Close.
  std::deque<std::shared_ptr<const std::vector<uint8_t>>> m_sendQueue;
};

template <class Fn>
inline void CTcpClient::Fire(bool bSameConnection, Fn fn) {
  auto keep = Keep();  // a sink may release the client
  if (!keep) return;
  TheFramework().pump.CountEvent();
  const unsigned long long nGeneration = m_nGeneration;
  m_sinks.ForEach([&](void* pSink) {
    fn(static_cast<ITcpClientSink*>(pSink));
    return !Released() && (!bSameConnection || nGeneration == m_nGeneration);
  });
}

}  // namespace mosfact
