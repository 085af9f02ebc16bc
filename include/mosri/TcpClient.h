// The framework's TCP client (component 1131): a framed request/reply connection to one of
// the servers of a server list, with failover. Events arrive only from inside RunEvents.
#pragma once

#include "mosri/Component.h"

#pragma pack(push, 4)
// The 828-byte network configuration block given to SetConfig. A block whose dwSize is not
// 828 is refused as a whole (an Error line is logged) and the client keeps its settings; so is
// one with an address family other than 0, 4 or 6, or a packet limit from 1 to 3.
// Zero in a field means "keep the default". Offsets in bytes, numbers in host order:
//    0  dwSize              828
//    4  dwConnectTimeoutMs  limit of one server's connect attempt, name resolution included
//    8  dwMaxPacketBytes    largest packet accepted; when set it wins over SetOptionC's limit
//   12  dwAddressFamily     0 any, 4 IPv4 only, 6 IPv6 only
//   16  dwFlags             reserved, 0
//   20  Reserved            808 bytes, zero
// The settings take effect with the next Connect or Reconnect.
struct TcpClientConfig {
  DWORD dwSize;              // must be 828 (sizeof(TcpClientConfig))
  DWORD dwConnectTimeoutMs;  // default 3000
  DWORD dwMaxPacketBytes;    // default as set by SetOptionC (1048576)
  DWORD dwAddressFamily;     // default 0
  DWORD dwFlags;             // reserved, 0
  BYTE Reserved[808];        // zero
};
#pragma pack(pop)
static_assert(sizeof(TcpClientConfig) == 828, "the configuration block is 828 bytes");

enum {
  MOSRI_TCP_CONFIG_SIZE = 828,
  MOSRI_TCP_DEFAULT_CONNECT_TIMEOUT_MS = 3000,
  MOSRI_TCP_DEFAULT_MAX_PACKET = 1048576,
  MOSRI_TCP_DEFAULT_LENGTH_BYTES = 2
};

// Values of OnClose (why the connection ended) and OnError.
enum MosriTcpReason : DWORD {
  MOSRI_TCP_CLOSED_BY_PEER = 1,   // the server closed the connection
  MOSRI_TCP_CLOSED_ON_ERROR = 2,  // a read or write failed
  MOSRI_TCP_PACKET_TOO_LONG = 3,  // a packet's length was above the limit
  MOSRI_TCP_BAD_LENGTH = 4,       // a packet's length was below the width of its own prefix
  MOSRI_TCP_NO_SERVER = 10,       // OnError: no server of the list could be reached
};

// Events of the TCP client, subscribed with IEventSource::Advise on the client. They are
// delivered only from inside ComponentFactory::RunEvents, never from inside a call to the
// client. A sink may call any operation of the client (Close, Send, Connect, Unadvise, Release)
// from inside an event; after a Close, Connect or Release the event goes to no other sink.
// Close ends a connection without an OnClose: OnClose reports only ends the caller did not ask
// for.
struct ITcpClientSink {
  virtual int GetVersion() = 0;  // 1
  // A started Connect or Reconnect reached a server.
  virtual void OnConnectSuccess() = 0;
  // The connection ended (closed by the peer, a read or write error, a packet over the limit).
  virtual void OnClose(DWORD dwReason) = 0;
  // An error; while connecting: no server of the list could be reached.
  virtual void OnError(DWORD dwError) = 0;
  // Exactly one whole packet, from its 16-bit big-endian length on. Valid during the call.
  virtual void OnReceive(const unsigned char* pData, int nLen) = 0;

 protected:
  ~ITcpClientSink() = default;
};

struct ITcpClient : IComponent, IEventSource {
  // Reads the servers of the element lpszSection of the server-list XML file:
  //   <Servers><AuthServer><Server host="127.0.0.1" port="8601"/>...</AuthServer></Servers>
  // (host: IPv4 or IPv6 address or host name). Returns the number of servers; 0 (with an
  // Error line) when the file is missing or malformed, a Server lacks a host or a port, or
  // the section lists no server.
  virtual int LoadServerList(const char* lpszPath, const char* lpszSection) = 0;
  virtual int Reserved4() = 0;
  virtual int Reserved5() = 0;
  virtual int Reserved6() = 0;
  virtual int Reserved7() = 0;
  virtual void SetConfig(const void* pConfig) = 0;  // a TcpClientConfig
  virtual void SetOptionA(int nNoDelay) = 0;        // 1: Nagle's algorithm off
  virtual void SetOptionB(int nKeepAlive) = 0;      // 1: TCP keep-alive on
  // Largest packet accepted and width in bytes (1 to 4; 2 for this protocol) of the big-endian
  // length prefix that counts the whole packet. A packet above the limit, or one whose length
  // is below the prefix's own width, closes the connection (OnClose). Takes effect with the
  // next connection; unusable values are refused with an Error line.
  virtual void SetOptionC(int nMaxPacket, int nLengthBytes, int nFlags) = 0;
  virtual void Activate() = 0;  // nothing to do: the client is ready once its list is loaded
  // Starts connecting to the first server of the list, trying each in turn within the connect
  // time limit: OnConnectSuccess for the first that accepts, OnError(MOSRI_TCP_NO_SERVER)
  // when none does. Drops a connection still open. Non-zero when the attempt started.
  virtual int Connect() = 0;
  virtual void Close() = 0;
  // Starts connecting again, beginning with the server after the one used last.
  virtual int Reconnect() = 0;
  // Queues the bytes (copied before the call returns); non-zero when queued, 0 while not
  // connected.
  virtual int Send(const void* pData, int nLen) = 0;

 protected:
  ~ITcpClient() = default;
};
