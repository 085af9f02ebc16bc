// CAuthAccount: the operations that talk to the server (Initialize, the two requests, Stop)
// and the shutdown operation.
#include <string.h>

#include "authaccount/AuthAccount.h"
#include "authaccount/Messages.h"
#include "protocol/Clock.h"

namespace {
// Carries a verification from set-up to shutdown. Initialize prepares the timer, the TCP client
// and the handler; VerifyAuthSignature then sends request 308, and once reply 309 has brought the
// questions and IDs, VerifyAnswer sends request 310. Both fill a zeroed record, have
// FillRequestHead write the common head and pass it to SendAwaiting, which notes the reply to
// expect. AbandonRequest is the shared way back to a state with nothing pending.
const char kServerSection[] = "AuthServer";
// HexEncode demands four characters per byte, so 64 is enough for a login key of up to 16 bytes.
// With a longer key it would return 0 and the key text would be just "Hex:".
enum { HEX_SCRATCH_CHARS = 64, MAX_PACKET_BYTES = 0x100000, LENGTH_PREFIX_BYTES = 2 };
}  // namespace

DWORD CAuthAccount::Initialize(const void* pConfig) {
  TCallGuard guard(this);
  DWORD dwResult = 0;
  // The request is dropped and the handler shut down before the client they work with is released
  // below.
  AbandonRequest();
  UninitHandler();
  bComponentReady = 0;
  ushSourceId = NO_ID;
  ushDestinationId = NO_ID;
  // Without a timer no time limit would protect a verification: not ready then.
  if (StartTimerOnce()) {
    ReleaseSubComponent(&pTcpClient);
    CreateSubComponent(&pTcpClient, MOSRI_ID_TCP_CLIENT, nullptr);
    if (pTcpClient) {
      if (pConfig) pTcpClient->SetConfig(pConfig);
      pTcpClient->SetOptionA(1);
      pTcpClient->SetOptionB(1);
      pTcpClient->SetOptionC(MAX_PACKET_BYTES, LENGTH_PREFIX_BYTES, 0);
      // The server list decides the result: if it does not load, the client is neither activated
      // nor given to the handler, and the component stays not ready.
      dwResult = pTcpClient->LoadServerList(szFreePath, kServerSection);
      if (dwResult) {
        pTcpClient->Activate();
        InitHandler(&Context, pTcpClient, OVERALL_LIMIT_MS, ATTEMPT_VALUE,
                    static_cast<TOwnerCallback>(&CAuthAccount::OnRequestFailed));
      }
    }
  }
  bComponentReady = dwResult;
  LogBinding.Trace(MSG_INITIALIZE_RESULT, static_cast<int>(dwResult));
  return dwResult;
}

int CAuthAccount::StartTimerOnce() {
  // The timer outlives Stop and a repeated Initialize; Uninitialize clears the flag, so a later
  // Initialize starts a new one.
  if (bTimerStarted) return 1;
  if (!StartTimer(TIMER_PERIOD_MS, 0, &CAuthAccount::OnTick)) {
    LogBinding.Error(MSG_NO_TIMER);
    return 0;
  }
  bTimerStarted = 1;
  return 1;
}

DWORD CAuthAccount::GetAuthSignature(DWORD dwBusinessID, DWORD dwOperationType, DWORD dwSubOperatureType,
                                     DWORD dwAppId, DWORD dwToUin, DWORD dwMoney) {
  TCallGuard guard(this);
  LogBinding.Trace(MSG_GET_AUTH_SIGNATURE, static_cast<int>(dwBusinessID), static_cast<int>(dwOperationType),
                   static_cast<int>(dwSubOperatureType), static_cast<int>(dwAppId), static_cast<int>(dwToUin),
                   static_cast<int>(dwMoney));
  IAuthAccount* pAccount = this;
  return pAccount->VerifyAuthSignature(dwBusinessID, dwOperationType, dwSubOperatureType, dwAppId, dwToUin,
                                       dwMoney, nullptr, 0);
}

DWORD CAuthAccount::VerifyAuthSignature(DWORD dwBusinessID, DWORD dwOperationType, DWORD dwSubOperatureType,
                                        DWORD dwAppId, DWORD dwToUin, DWORD dwMoney,
                                        const unsigned char* pExtraData, int nExtraDataLen) {
  TCallGuard guard(this);
  LogBinding.Trace(MSG_VERIFY_START, TickForLog());
  LogBinding.Trace(MSG_VERIFY_AUTH_SIGNATURE, static_cast<int>(dwBusinessID),
                   static_cast<int>(dwOperationType), static_cast<int>(dwSubOperatureType),
                   static_cast<int>(dwAppId), static_cast<int>(dwUin), static_cast<int>(dwToUin),
                   static_cast<int>(dwMoney));
  if (!CanSend()) {
    LogBinding.Error(MSG_NOT_READY);
    return 0;
  }
  // Extra data that does not fit its field is refused like any other unsendable request,
  // before anything pending is abandoned.
  if (nExtraDataLen < 0 || nExtraDataLen > REQ_EXTRA_DATA_BYTES) return RefusePackage();

  VerifyRequest request;
  memset(&request, 0, sizeof request);
  // Every request 308 starts on a fresh connection and replaces whatever was pending.
  AbandonRequest();
  FillRequestHead(request.Head, REQ_VERIFY, NO_ID, NO_ID);
  request.dwUin = dwUin;
  request.dwBusinessID = dwBusinessID;
  request.dwOperationType = dwOperationType;
  request.dwSubOperatureType = dwSubOperatureType;
  request.dwAppId = dwAppId;
  request.ushExtraDataLen = static_cast<uint16_t>(nExtraDataLen);
  if (pExtraData) memcpy(request.ExtraData, pExtraData, nExtraDataLen);
  request.dwToUin = dwToUin;
  request.dwMoney = dwMoney;
  return SendAwaiting(&request, sizeof request, REPLY_VERIFY_INFO);
}

DWORD CAuthAccount::VerifyAnswer(const QuestionBlock* pAnswers) {
  TCallGuard guard(this);
  LogBinding.Trace(MSG_ANSWER_START, TickForLog());
  if (!CanSend() || !pAnswers) {
    // Unlike a refused request 308, which leaves a pending one alone, a refused answer also ends
    // the exchange.
    AbandonRequest();
    LogBinding.Error(MSG_NOT_READY);
    return 0;
  }
  AnswerRequest request;
  memset(&request, 0, sizeof request);
  FillRequestHead(request.Head, REQ_ANSWER, ushSourceId, ushDestinationId);
  memcpy(&request.QuestionBlock, pAnswers, sizeof request.QuestionBlock);
  // No close first: request 310 goes out on the connection reply 309 came on, if still open.
  return SendAwaiting(&request, sizeof request, REPLY_VERIFY_RESULT);
}

void CAuthAccount::AbandonRequest() {
  CloseConnection();
  ResetRequest();
  // With 0 here, AwaitsReply consumes a reply that still arrives for the dropped request.
  ushAwaitedReply = 0;
}

DWORD CAuthAccount::SendAwaiting(const void* pRequest, int nLen, uint16_t ushReply) {
  // A refused request replaced or dropped whatever was pending: no reply is awaited then.
  const DWORD dwResult = SendPackage(pRequest, nLen);
  ushAwaitedReply = dwResult ? ushReply : 0;
  return dwResult;
}

void CAuthAccount::FillRequestHead(RequestHead& head, uint16_t ushCommand, uint16_t ushSource,
                                   uint16_t ushDestination) const {
  head.ushBusinessCode = ushBusinessCode;
  head.dwUin = dwUin;
  head.ushSignatureLen = chGameSignatureLen;
  // Only the current length is copied, so bytes of an earlier, longer signature stay out; the rest
  // of the field is zero because the callers clear the record first.
  memcpy(head.GameSignature, GameSignature, chGameSignatureLen);
  char szHex[HEX_SCRATCH_CHARS] = {};
  HexEncode(LoginKey, sizeof LoginKey, szHex, sizeof szHex);
  FormatBounded(head.szKeyText, sizeof head.szKeyText, 0, "Hex:%s", szHex);
  head.ushCommand = ushCommand;
  head.ushSourceId = ushSource;
  head.ushDestinationId = ushDestination;
}

void CAuthAccount::Stop() {
  // The client, the timer and the login data are kept; clearing readiness is what makes CanSend
  // refuse further requests.
  AbandonRequest();
  bComponentReady = 0;
  ushSourceId = NO_ID;
  ushDestinationId = NO_ID;
}

void CAuthAccount::Uninitialize() {
  AbandonRequest();
  // The handler and the timer are shut down before the client is released, because the handler was
  // given that client and each tick runs the handler's time limit check.
  UninitHandler();
  if (bTimerStarted) {
    StopTimer();
    bTimerStarted = 0;
  }
  if (pTcpClient) {
    pTcpClient->Close();
    ReleaseSubComponent(&pTcpClient);
  }
}
