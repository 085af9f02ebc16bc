#include "protocol/ProtocolHandler.h"

#include <string.h>

#include <new>

#include "protocol/Clock.h"
#include "protocol/HandlerMessages.h"
#include "wire/ReplyParser.h"
#include "wire/RequestEncoder.h"

namespace {
// A stored time of 0 means "not set"; a mark taken at tick 0 is stored as 1 so that a
// limit started at that moment still runs.
DWORD TimeMark() {
  DWORD dwNow = MosriTickCount();
  return dwNow ? dwNow : 1;
}
}  // namespace

void TProtocalHandler::InitHandler(ReplyContext* pContext, ITcpClient* pClient, DWORD dwOverallTimeoutMs,
                                   DWORD dwAttemptTimeoutValue, TOwnerCallback pfnCallback) {
  pfnOwnerCallback = pfnCallback;
  pReplyContext = pContext;
  pTcp = pClient;
  dwOverallTimeout = dwOverallTimeoutMs;
  dwAttemptTimeout = dwAttemptTimeoutValue;
  SendPacketStartTime = 0;
  LastConnectSuccessTime = 0;
  pPendingPackage.reset();
  nPendingLen = 0;
  nLastError = ERR_NONE;
  nState = Idle;
  bUsable = pReplyContext && pTcp && dwOverallTimeout && dwAttemptTimeout;
  if (bUsable) pTcp->Advise(static_cast<ITcpClientSink*>(this), 0);
}

void TProtocalHandler::UninitHandler() {
  // Runs while pTcp is still set, since CloseConnection needs it to close the client; neither call
  // here notifies the owner.
  CloseConnection();
  ResetRequest();
  bUsable = false;
  pfnOwnerCallback = nullptr;
  pReplyContext = nullptr;
  pTcp = nullptr;
  dwOverallTimeout = 0;
  dwAttemptTimeout = 0;
  nLastError = ERR_NONE;
}

int TProtocalHandler::SendPackage(const void* pPackage, int nLen) {
  if (!bUsable || !pPackage || nLen <= 0) return RefusePackage();
  pPendingPackage.reset();
  nPendingLen = 0;
  pPendingPackage.reset(new (std::nothrow) unsigned char[nLen]);
  if (pPendingPackage) {
    memcpy(pPendingPackage.get(), pPackage, nLen);
    nPendingLen = nLen;
  }
  if (!pPendingPackage || !SendPending()) {
    // The package replaced the one under way; refused, it goes with it. Kept, it would be
    // sent on the next connection and timed out by the limits of the one it replaced, though
    // the caller was told 0. The connection itself stays as it is.
    ResetRequest();
    return RefusePackage();
  }
  SendPacketStartTime = TimeMark();
  return 1;
}

int TProtocalHandler::RefusePackage() {
  Log().Error(MSG_SEND_PACKAGE_FAIL, TickForLog());
  return 0;
}

int TProtocalHandler::SendPending() {
  if (!pPendingPackage || nPendingLen <= 0) return 0;
  // Without a connection, success means only that Connect was accepted; the package stays pending
  // and nothing is encoded yet.
  if (bConnected) {
    int nPacketLen = 0;
    std::unique_ptr<unsigned char[]> pPacket =
        EncodeRequest(pReplyContext, pPendingPackage.get(), nPendingLen, &nPacketLen);
    if (!pPacket) {
      nLastError = ERR_ENCODING;
      return 0;
    }
    if (!pTcp) {
      nLastError = ERR_NO_CLIENT;
      return 0;
    }
    Log().Trace(MSG_PACKET_SENT, TickForLog());
    pTcp->Send(pPacket.get(), nPacketLen);
    nState = Sent;
    return 1;
  }
  if (!pTcp) return 0;
  if (!pTcp->Connect()) {
    nLastError = ERR_CONNECTION;
    return 0;
  }
  nState = Connecting;
  return 1;
}

void TProtocalHandler::CloseConnection() {
  bConnected = false;
  if (pTcp) {
    // The cast comes before the conversion to void* because ITcpClientSink is a second base: its
    // address can differ from this, and the void* carries no type to correct it.
    void* pSink = static_cast<ITcpClientSink*>(this);
    pTcp->Unadvise(pSink);
    pTcp->Close();
    pTcp->Advise(pSink, 0);
  }
  // The pending copy and SendPacketStartTime are left alone, which lets CheckTimeout reconnect and
  // resend the same request.
  LastConnectSuccessTime = 0;
  nState = Idle;
}

void TProtocalHandler::ResetRequest() {
  pPendingPackage.reset();
  nPendingLen = 0;
  SendPacketStartTime = 0;
  LastConnectSuccessTime = 0;
  nState = Idle;
}

void TProtocalHandler::CheckTimeout() {
  TCallGuard guard(this);
  if (nState == Idle) return;
  DWORD dwNow = MosriTickCount();
  if (SendPacketStartTime && dwNow - SendPacketStartTime > dwOverallTimeout) {
    Log().Error(MSG_OVERALL_TIMEOUT, static_cast<int>(SendPacketStartTime), static_cast<int>(dwNow));
    CloseConnection();
    DropRequest(ERR_OVERALL_TIMEOUT);
    return;
  }
  if (LastConnectSuccessTime && pTcp && nState == Sent && dwNow - LastConnectSuccessTime > ATTEMPT_LIMIT_MS) {
    Log().Trace(MSG_ATTEMPT_TIMEOUT, static_cast<int>(LastConnectSuccessTime), static_cast<int>(dwNow));
    CloseConnection();
    // The pending package stays for the next OnConnectSuccess; the overall limit keeps
    // running from the hand-over.
    if (pTcp->Reconnect()) {
      nState = Connecting;
    } else {
      DropRequest(ERR_CONNECTION);
    }
  }
}

void TProtocalHandler::OnConnectSuccess() {
  TCallGuard guard(this);
  Log().Trace(MSG_CONNECT_SUCCESS, TickForLog());
  // Set before SendPending, which would otherwise ask for another connection instead of sending.
  bConnected = true;
  LastConnectSuccessTime = TimeMark();
  if (nPendingLen > 0 && !SendPending()) {
    CloseConnection();
    DropRequest(nLastError);
  }
}

void TProtocalHandler::OnClose(DWORD) {
  TCallGuard guard(this);
  CloseConnection();
  DropRequest(ERR_CONNECTION);
}

void TProtocalHandler::OnError(DWORD) {
  TCallGuard guard(this);
  // Once the state is no longer Connecting, an error alone ends nothing; OnClose or a time limit
  // does.
  if (nState != Connecting) return;
  CloseConnection();
  DropRequest(ERR_CONNECTION);
}

// Receiving changes neither the state nor the time marks itself, so the limits keep running until
// the request is reset or the connection closed.
void TProtocalHandler::OnReceive(const unsigned char* pData, int nLen) {
  TCallGuard guard(this);
  Log().Trace(MSG_PACKET_RECEIVED, TickForLog());
  ReplyContext* pContext = pReplyContext;
  if (!pContext) return;
  // The sink may re-enter the component (even release it) during the delivery; nothing of
  // the context is read after ParseReply returns.
  bool bDecoded = pContext->pReplySink && pContext->szKeyText[0] && pData && nLen > 0 &&
                  ParseReply(pContext->szKeyText, pData, nLen, pContext->pReplySink) != 0;
  if (!bDecoded) Log().Error(MSG_PARSE_FAIL, TickForLog());
}

void TProtocalHandler::DropRequest(int nError) {
  // The request is cleared before the owner hears of it, so a package sent from inside the
  // callback is not wiped afterwards.
  ResetRequest();
  nLastError = nError;
  NotifyOwner();
}

void TProtocalHandler::NotifyOwner() {
  if (pfnOwnerCallback) (this->*pfnOwnerCallback)(nLastError);
}
