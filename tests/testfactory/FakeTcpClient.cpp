/*
 * Records calls and replays scripted results. The client's operations write their journal line
 * first, then take any scripted answer from the shared factory state, so a call scripted to fail
 * is journaled too. Send also adds a copy of the packet to that state, not to the client. Fire
 * runs the other way and carries an event to the subscribed sinks.
 */
#include "testfactory/FakeTcpClient.h"

#include <string.h>

namespace testfactory {

int FakeTcpClient::LoadServerList(const char* lpszPath, const char* lpszSection) {
  Record("LoadServerList(%s,%s)", JournalText(lpszPath), JournalText(lpszSection));
  return State().Settings.nLoadServerListResult;
}

int FakeTcpClient::Reserved4() {
  Record("Reserved4(%d)", Id());
  return 0;
}

int FakeTcpClient::Reserved5() {
  Record("Reserved5(%d)", Id());
  return 0;
}

int FakeTcpClient::Reserved6() {
  Record("Reserved6(%d)", Id());
  return 0;
}

int FakeTcpClient::Reserved7() {
  Record("Reserved7(%d)", Id());
  return 0;
}

void FakeTcpClient::SetConfig(const void* pConfig) {
  if (pConfig == nullptr) {
    Record("SetConfig((null))");
    return;
  }
  DWORD dwSize = 0;
  // Copies the leading DWORD whatever the block's alignment; the block must hold at least that
  // many bytes.
  memcpy(&dwSize, pConfig, sizeof dwSize);
  Record("SetConfig(%u)", static_cast<unsigned>(dwSize));
}

void FakeTcpClient::SetOptionA(int nNoDelay) { Record("SetOptionA(%d)", nNoDelay); }

void FakeTcpClient::SetOptionB(int nKeepAlive) { Record("SetOptionB(%d)", nKeepAlive); }

void FakeTcpClient::SetOptionC(int nMaxPacket, int nLengthBytes, int nFlags) {
  Record("SetOptionC(%d,%d,%d)", nMaxPacket, nLengthBytes, nFlags);
}

void FakeTcpClient::Activate() { Record("Activate"); }

int FakeTcpClient::Connect() {
  Record("Connect");
  return State().Settings.nConnectResult;
}

void FakeTcpClient::Close() { Record("Close"); }

int FakeTcpClient::Reconnect() {
  Record("Reconnect");
  return State().Settings.nReconnectResult;
}

int FakeTcpClient::Send(const void* pData, int nLen) {
  Record("Send(%d)", nLen);
  // Such calls are journaled but keep no packet. Length 0 passes, even with a null pointer, and
  // stores an empty packet.
  if (nLen < 0 || (pData == nullptr && nLen > 0)) return 0;
  const unsigned char* pBytes = static_cast<const unsigned char*>(pData);
  State().lstSentPackets.emplace_back(pBytes, pBytes + nLen);
  return State().Settings.nSendResult;
}

int FakeTcpClient::Fire(const std::function<void(ITcpClientSink*)>& event) {
  FakeHold hold(this);
  int nCalled = 0;
  // The serials are fetched once, before the first event; SinkOf is asked again at each turn and
  // gives null for a sink unsubscribed meanwhile.
  for (unsigned nSerial : SubscriptionSerials()) {
    if (Released()) break;
    void* pSink = SinkOf(nSerial);
    if (pSink == nullptr) continue;
    event(static_cast<ITcpClientSink*>(pSink));
    ++nCalled;
  }
  return nCalled;
}

}  // namespace testfactory
