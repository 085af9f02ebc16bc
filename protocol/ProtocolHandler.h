// TProtocalHandler: the request/reply exchange of the auth account component over the
// framework's TCP client (component 1131).
//
// One package is under way at a time. SendPackage keeps a private copy of it and asks the
// client to connect when there is no connection; every OnConnectSuccess encodes the copy
// afresh and hands it over, so a resend after a reconnect sends the same request. Received
// packets go to the reply parser, which delivers decoded replies to the reply sink of the
// ReplyContext; the handler itself only reports failures, through the owner callback, with a
// last-error code (ELastError).
//
// Two time limits, checked by CheckTimeout on every tick of the owner's timer:
//   - overall: dwOverallTimeout since the package was handed to SendPackage. A reconnect
//     and resend does not restart it, so a server that accepts connections but never
//     answers ends in a failure report (code 1).
//   - single attempt: a fixed 2900 ms since the connection was made while the package waits
//     for its reply; the connection is dropped and Reconnect asked for (refused: code 2).
// The overall limit is checked first. Times come from MosriTickCount and are compared in
// unsigned 32-bit arithmetic, so a wrap of the tick count does no harm; a limit is exceeded
// only when the elapsed time is strictly greater.
//
// Ownership: the handler does not own the TCP client or the ReplyContext (the component
// does); it owns the pending package. Calls, client events and ticks must reach it one at a
// time on one thread; the events and CheckTimeout run under the component's call guard, so
// the owner may release the component from inside its callback.
#pragma once

#include <memory>

#include "mosri/AuthAccount.h"
#include "mosri/TcpClient.h"
#include "runtime/EventComponent.h"
#include "runtime/LogBinding.h"
#include "wire/Records.h"

class TProtocalHandler : public TEventComponent<IAuthAccount, IAuthAccountEvents, MOSRI_ID_AUTH_ACCOUNT>,
                         public ITcpClientSink {
 public:
  enum EState { Idle = 1, Connecting = 2, Sent = 4 };
  enum ELastError {
    ERR_NONE = 0,
    ERR_OVERALL_TIMEOUT = 1,  // the overall limit was exceeded
    ERR_CONNECTION = 2,       // connect or reconnect refused, connection closed, error while connecting
    ERR_ENCODING = 3,         // the pending package could not be encoded
    ERR_NO_CLIENT = 4,        // no TCP client to hand the encoded package to
  };
  enum : DWORD { ATTEMPT_LIMIT_MS = 2900 };

  // Failure report: an operation of the owning component, called on this object.
  typedef void (TProtocalHandler::*TOwnerCallback)(int nLastError);

  // Binds the handler; usable only with a context, a client and two non-zero limits, and
  // only then subscribed to the client's events. dwAttemptTimeout takes part in that test
  // alone: the single-attempt limit is ATTEMPT_LIMIT_MS.
  void InitHandler(ReplyContext* pContext, ITcpClient* pClient, DWORD dwOverallTimeoutMs,
                   DWORD dwAttemptTimeout, TOwnerCallback pfnCallback);
  // Closes, drops the pending package and clears the set-up. The sink stays subscribed on the
  // old client, which the component releases afterwards.
  void UninitHandler();
  // 1 when the package is on its way (handed over, or a connection is being made for it),
  // 0 with an Error line when refused. A package copied in replaces the one under way; refused
  // (no memory, encoding failed on the open connection, Connect refused), nothing is pending
  // afterwards and no limit runs, but an open connection stays open. The caller's buffer may
  // be reused at once.
  int SendPackage(const void* pPackage, int nLen);
  // Ends the connection without reporting it: the sink is unsubscribed while the client
  // closes, so the close never comes back as OnClose.
  void CloseConnection();
  // Drops the pending package and both time marks; state Idle.
  void ResetRequest();
  // The two time limits; run once per timer tick.
  void CheckTimeout();

  // ITcpClientSink. GetVersion also answers IComponent's: 1 for both.
  int GetVersion() override { return 1; }
  void OnConnectSuccess() override;
  void OnClose(DWORD dwReason) override;
  void OnError(DWORD dwError) override;
  void OnReceive(const unsigned char* pData, int nLen) override;

 protected:
  TProtocalHandler() = default;
  TProtocalHandler(const TProtocalHandler&) = delete;
  TProtocalHandler& operator=(const TProtocalHandler&) = delete;
  ~TProtocalHandler() override = default;

  // The component's log binding, through which every line of the handler goes.
  virtual TLogBinding& Log() = 0;
  // Writes the Error line of a refused package and returns 0.
  int RefusePackage();

 private:
  // The send step: encode and hand over when connected, else ask for a connection.
  int SendPending();
  // Drops the pending request and reports nError to the owner. Nothing may touch the object
  // after it: the owner may have released the component.
  void DropRequest(int nError);
  void NotifyOwner();

  ReplyContext* pReplyContext = nullptr;
  ITcpClient* pTcp = nullptr;
  TOwnerCallback pfnOwnerCallback = nullptr;
  DWORD dwOverallTimeout = 0;
  DWORD dwAttemptTimeout = 0;
  DWORD SendPacketStartTime = 0;     // hand-over to SendPackage; 0 = not set
  DWORD LastConnectSuccessTime = 0;  // last OnConnectSuccess; 0 = not set
  bool bUsable = false;
  bool bConnected = false;
  int nState = Idle;
  std::unique_ptr<unsigned char[]> pPendingPackage;
  int nPendingLen = 0;
  int nLastError = ERR_NONE;
};
