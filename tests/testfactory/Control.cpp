/*
 * Scripts the answers of the fakes, exposes what they recorded and plays events into their sinks.
 * The setters write to State().Settings for the fakes to read, and the getters read the journal,
 * the sent packets and the live list from the same state. The Fire methods act on the live TCP
 * client that Last returns and answer -1 when there is none. Tick does the same job for timers,
 * but over all that are armed.
 */
#include "testfactory/Control.h"

#include <string.h>

#include <deque>
#include <memory>

#include "testfactory/FactoryState.h"
#include "testfactory/FakeTcpClient.h"
#include "testfactory/FakeTimer.h"

namespace testfactory {

namespace {

// MakeFake builds a FakeTcpClient for this ID, so the downcast holds; null stays null and the
// callers test for it.
FakeTcpClient* CurrentTcpClient() {
  return static_cast<FakeTcpClient*>(State().Live.Last(MOSRI_ID_TCP_CLIENT));
}

// Null for an index outside the list. Otherwise the pointer holds until Reset clears the packets.
const std::vector<unsigned char>* SentPacket(int nIndex) {
  const auto& lstPackets = State().lstSentPackets;
  if (nIndex < 0 || static_cast<size_t>(nIndex) >= lstPackets.size()) return nullptr;
  return &lstPackets[static_cast<size_t>(nIndex)];
}

}  // namespace

Control& TheControl() {
  static Control s_control;
  return s_control;
}

// Live components and their subscriptions survive a reset; the journal is switched back on even if
// a test had turned it off.
void Control::Reset() {
  FactoryState& state = State();
  state.Calls.Clear();
  state.Calls.SetOn(true);
  state.lstSentPackets.clear();
  state.hLastNotifiedModule = nullptr;
  state.Settings = Knobs();
  state.Log.Close();
}

int Control::CallCount() { return State().Calls.Count(); }

const char* Control::Call(int nIndex) { return State().Calls.Line(nIndex); }

void Control::ClearCalls() { State().Calls.Clear(); }

void Control::SetJournal(int bOn) { State().Calls.SetOn(bOn != 0); }

// CreateInstance consults the refused IDs before it makes anything, so a refusal affects later
// requests and leaves live components alone.
void Control::RefuseComponent(int nComponentId, int bRefuse) {
  if (bRefuse) {
    State().Settings.lstRefusedIds.insert(nComponentId);
  } else {
    State().Settings.lstRefusedIds.erase(nComponentId);
  }
}

void Control::SetFactoryExportNull(int bNull) { State().Settings.bFactoryExportNull = bNull != 0; }

// A result of 0 does more than report failure: ReleaseInstance then leaves the component alive.
void Control::SetReleaseInstanceResult(int nResult) { State().Settings.nReleaseInstanceResult = nResult; }

void Control::SetLoadServerListResult(int nResult) { State().Settings.nLoadServerListResult = nResult; }

void Control::SetConnectResult(int nResult) { State().Settings.nConnectResult = nResult; }

void Control::SetReconnectResult(int nResult) { State().Settings.nReconnectResult = nResult; }

void Control::SetSendResult(int nResult) { State().Settings.nSendResult = nResult; }

// RegisterLog copies these flags out to its caller, so a change here reaches later registrations
// only.
void Control::SetLogFlags(DWORD dwDebugFlags, DWORD dwFileFlags) {
  State().Settings.dwDebugFlags = dwDebugFlags;
  State().Settings.dwFileFlags = dwFileFlags;
}

int Control::SetLogFile(const char* lpszPath, int bWithLock) {
  if (lpszPath == nullptr) {
    State().Log.Close();
    return 1;
  }
  return State().Log.Open(lpszPath, bWithLock != 0) ? 1 : 0;
}

// A result of 0 makes the matching fake call fail without writing its outputs, except that
// QueryValue gets no further than its check. A null root path is stored as an empty string.
void Control::SetRegistry(int nOpenKeyResult, int nQueryValueResult, const char* lpszRootPath) {
  Knobs& settings = State().Settings;
  settings.nOpenKeyResult = nOpenKeyResult;
  settings.nQueryValueResult = nQueryValueResult;
  settings.strRootPath = lpszRootPath ? lpszRootPath : "";
}

// IDs other than the two ciphers are ignored. A size of -1 brings back the default answer, the
// input length.
void Control::SetCipherOutputSize(int nComponentId, int nSize) {
  Knobs& settings = State().Settings;
  if (nComponentId == MOSRI_ID_REQUEST_CIPHER) settings.nRequestCipherSize = nSize;
  if (nComponentId == MOSRI_ID_REPLY_CIPHER) settings.nReplyCipherSize = nSize;
}

int Control::SentCount() { return static_cast<int>(State().lstSentPackets.size()); }

int Control::SentLength(int nIndex) {
  const std::vector<unsigned char>* pPacket = SentPacket(nIndex);
  return pPacket ? static_cast<int>(pPacket->size()) : -1;
}

const unsigned char* Control::SentBytes(int nIndex) {
  static const unsigned char s_empty = 0;  // an empty packet still has an address
  const std::vector<unsigned char>* pPacket = SentPacket(nIndex);
  if (pPacket == nullptr) return nullptr;
  // data() of an empty vector may be null, which a test could not tell from a bad index.
  return pPacket->empty() ? &s_empty : pPacket->data();
}

void* Control::LastNotifiedModule() { return State().hLastNotifiedModule; }

int Control::LiveComponentCount(int nComponentId) { return State().Live.Count(nComponentId); }

// 0 means a client without subscriptions, -1 no live client at all.
int Control::TcpSinkCount() {
  FakeTcpClient* pClient = CurrentTcpClient();
  return pClient ? pClient->SubscriptionCount() : -1;
}

int Control::FireConnectSuccess() {
  FakeTcpClient* pClient = CurrentTcpClient();
  if (pClient == nullptr) return -1;
  return pClient->Fire([](ITcpClientSink* pSink) { pSink->OnConnectSuccess(); });
}

int Control::FireClose(DWORD dwReason) {
  FakeTcpClient* pClient = CurrentTcpClient();
  if (pClient == nullptr) return -1;
  return pClient->Fire([dwReason](ITcpClientSink* pSink) { pSink->OnClose(dwReason); });
}

int Control::FireError(DWORD dwError) {
  FakeTcpClient* pClient = CurrentTcpClient();
  if (pClient == nullptr) return -1;
  return pClient->Fire([dwError](ITcpClientSink* pSink) { pSink->OnError(dwError); });
}

int Control::FireReceive(const unsigned char* pData, int nLen) {
  FakeTcpClient* pClient = CurrentTcpClient();
  if (pClient == nullptr) return -1;
  // Bad arguments reach no sink and give 0, as opposed to -1 for no client. Null data with length
  // 0 passes and is delivered as an empty packet with a non-null pointer.
  if (nLen < 0 || (pData == nullptr && nLen > 0)) return 0;
  // Exactly nLen bytes of heap: a sink that reads past the packet is caught by the sanitizers.
  std::unique_ptr<unsigned char[]> pCopy(new unsigned char[static_cast<size_t>(nLen)]);
  if (nLen > 0) memcpy(pCopy.get(), pData, static_cast<size_t>(nLen));
  // The lambda captures the raw pointer because a unique_ptr cannot be copied; pCopy keeps the
  // bytes alive until Fire returns.
  const unsigned char* pBytes = pCopy.get();
  return pClient->Fire([pBytes, nLen](ITcpClientSink* pSink) { pSink->OnReceive(pBytes, nLen); });
}

int Control::Tick() {
  // The round is fixed when it begins: every armed timer, held so that a sink may release any
  // of them, and ticked only if still armed the same way when its turn comes.
  struct Due {
    FakeTimer* pTimer;
    unsigned nArming;
  };
  std::vector<Due> lstDue;
  // FakeHold can be neither copied nor moved, which a vector would need in order to grow.
  std::deque<FakeHold> lstHolds;  // a deque builds the holds in place
  // Sinks are called only in the second loop, so a release made by one cannot disturb this walk
  // over the live list.
  for (FakeCore* pFake : State().Live.OfId(MOSRI_ID_TIMER)) {
    FakeTimer* pTimer = static_cast<FakeTimer*>(pFake);
    // 0 stands for a timer that is not armed; it gets neither a place in the round nor a hold.
    if (pTimer->Arming() == 0) continue;
    lstDue.push_back(Due{pTimer, pTimer->Arming()});
    lstHolds.emplace_back(pTimer);
  }
  int nTicks = 0;
  for (const Due& due : lstDue) {
    // If timers A and B are due and a sink of A releases B, B's memory is still held here, so
    // asking it is valid. Released timers are deleted when lstHolds goes out of scope.
    if (due.pTimer->TickIfArmed(due.nArming)) ++nTicks;
  }
  return nTicks;
}

}  // namespace testfactory
