// Component 1131: a TCP client that connects nowhere. It journals every call, keeps a copy of
// every packet given to Send and answers with the scripted results; its events come only from
// the control's Fire drivers, through Fire.
#pragma once

#include <functional>

#include "mosri/TcpClient.h"
#include "testfactory/TFake.h"

namespace testfactory {

class FakeTcpClient : public TFake<ITcpClient> {
 public:
  FakeTcpClient() : TFake<ITcpClient>(MOSRI_ID_TCP_CLIENT) {}

  int LoadServerList(const char* lpszPath, const char* lpszSection) override;
  int Reserved4() override;
  int Reserved5() override;
  int Reserved6() override;
  int Reserved7() override;
  void SetConfig(const void* pConfig) override;
  void SetOptionA(int nNoDelay) override;
  void SetOptionB(int nKeepAlive) override;
  void SetOptionC(int nMaxPacket, int nLengthBytes, int nFlags) override;
  void Activate() override;
  int Connect() override;
  void Close() override;
  int Reconnect() override;
  int Send(const void* pData, int nLen) override;

  // One event round: calls the event on every sink subscribed when the round begins and still
  // subscribed when its turn comes (sinks added meanwhile wait for the next round); the round
  // ends early when a sink releases the client. Returns the number of sinks called.
  int Fire(const std::function<void(ITcpClientSink*)>& event);
};

}  // namespace testfactory
