// CAuthAccount, component 1250: verifies the security protection of a player's account with
// the authentication server, on behalf of an operation of the host.
//
// The host drives it through IAuthAccount (see include/mosri/AuthAccount.h for the calling
// order); the exchange itself is TProtocalHandler's, the 1000 ms tick that drives its time
// limits comes from TTimerHolder, and decoded replies arrive through IAuthReplySink. Every
// outcome reaches the host as an IAuthAccountEvents event.
//
// Ownership: the component owns its TCP client (pTcpClient) and, through TTimerHolder, its
// timers; both are released by Uninitialize and the destructor. The ReplyContext lives as
// long as the object. No lock: host calls, client events and ticks come one at a time on one
// thread; re-entry from inside an event (a new request, Release) is handled by the call guard.
#pragma once

#include "module/ModuleHost.h"
#include "mosri/AuthAccount.h"
#include "mosri/TcpClient.h"
#include "protocol/ProtocolHandler.h"
#include "protocol/TimerHolder.h"
#include "runtime/LogBinding.h"
#include "runtime/PathResolver.h"
#include "wire/Records.h"

class CAuthAccount : public TProtocalHandler,
                     public TTimerHolder<CAuthAccount>,
                     public TPathResolver,
                     public IAuthReplySink {
 public:
  enum : DWORD {
    TIMER_PERIOD_MS = 1000,
    OVERALL_LIMIT_MS = 60000,
    ATTEMPT_VALUE = 29000,  // handed to InitHandler for its readiness test only
  };
  enum : uint16_t { NO_ID = 0xFFFF };

  CAuthAccount();
  ~CAuthAccount() override;

  // The creator of component 1250 in the module's creator table.
  static IComponent* Create();

  // Hexadecimal text of nDataLen bytes, upper case, high half first, into a zero-filled
  // pOut. Four characters of capacity per byte are required; 0 (pOut untouched) otherwise.
  static int HexEncode(const unsigned char* pData, int nDataLen, char* pOut, int nOutCap);

  // IAuthAccount
  DWORD SetFreePath(const char* lpszFreePath) override;
  void SetBusinessCode(uint16_t ushCode) override;
  DWORD Initialize(const void* pConfig) override;
  DWORD SetLoginInfo(DWORD dwNewUin, const unsigned char* pLoginKey, int nLoginKeyLen,
                     const unsigned char* pGameSignature, int nGameSignatureLen) override;
  DWORD GetAuthSignature(DWORD dwBusinessID, DWORD dwOperationType, DWORD dwSubOperatureType, DWORD dwAppId,
                         DWORD dwToUin, DWORD dwMoney) override;
  DWORD VerifyAuthSignature(DWORD dwBusinessID, DWORD dwOperationType, DWORD dwSubOperatureType,
                            DWORD dwAppId, DWORD dwToUin, DWORD dwMoney, const unsigned char* pExtraData,
                            int nExtraDataLen) override;
  DWORD VerifyAnswer(const QuestionBlock* pAnswers) override;
  void Stop() override;

  // The shutdown operation of the component base, run first by Release: undoes Initialize.
  void Uninitialize() override;

  // IAuthReplySink: replies 309 and 311, valid only during the call.
  void OnVerifyInfo(const VerifyInfo* pInfo) override;
  void OnVerifyResult(const VerifyResult* pResult) override;

  // A tick of the timer: the handler's time limits; the value is ignored.
  void OnTick(DWORD dwValue) override;

 private:
  TLogBinding& Log() override { return LogBinding; }
  // The owner callback of the handler: a failure with its last-error code.
  void OnRequestFailed(int nLastError);
  // Starts the 1000 ms timer unless an earlier Initialize did; 0 when there is no timer.
  int StartTimerOnce();
  // The head both requests share: business code, login data, key text, command and IDs.
  void FillRequestHead(RequestHead& head, uint16_t ushCommand, uint16_t ushSource,
                       uint16_t ushDestination) const;
  // Has the component a set-up and login data to send with?
  bool CanSend() const { return bComponentReady && chGameSignatureLen; }
  // CloseConnection and ResetRequest: the request under way, if any, is dropped and no reply
  // is awaited any more.
  void AbandonRequest();
  // SendPackage; on success the request's step awaits ushReply.
  DWORD SendAwaiting(const void* pRequest, int nLen, uint16_t ushReply);
  // Is ushCommand the reply the request under way waits for? When not, the reply is consumed
  // with a Trace line and changes nothing: no event, no state change, the time limits run on.
  bool AwaitsReply(uint16_t ushCommand);

  TLogBinding LogBinding{MOSRI_ID_AUTH_ACCOUNT};
  DWORD bComponentReady = 0;
  DWORD bTimerStarted = 0;
  DWORD dwUin = 0;
  uint16_t ushBusinessCode = 0;
  char szFreePath[MOSRI_PATH_CHARS] = {};
  unsigned char LoginKey[AUTH_LOGIN_KEY_BYTES] = {};
  uint8_t chGameSignatureLen = 0;  // 0: no login data, requests are refused
  unsigned char GameSignature[AUTH_MAX_GAME_SIGNATURE_BYTES] = {};
  ReplyContext Context = {};
  ITcpClient* pTcpClient = nullptr;
  uint16_t ushSourceId = NO_ID;
  uint16_t ushDestinationId = NO_ID;
  // The reply the accepted request waits for: 309 while asking, 311 while confirming, 0 in
  // every other step (ready, answering, done, not ready).
  uint16_t ushAwaitedReply = 0;
};
