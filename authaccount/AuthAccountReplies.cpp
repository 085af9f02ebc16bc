// CAuthAccount: decoded replies, handler failures and timer ticks become host events.
// Every state change happens before the event is fired, so a host may call back into the
// component (VerifyAnswer, a new VerifyAuthSignature) or release it from inside the event.
// A reply counts only in its step: 309 while asking, 311 while confirming. Any other reply that
// opens (a verdict before the questions, questions again, a second verdict) is consumed.
#include <string.h>

#include "authaccount/AuthAccount.h"
#include "authaccount/Messages.h"
#include "protocol/Clock.h"
#include "runtime/ControlEscape.h"

namespace {
// A zeroed record; the message is copied only when it is terminated within its field and
// fits the record (not cut).
AuthError MakeAuthError(uint32_t dwCode, uint32_t ulResult, const char* lpszMessage, size_t nMessageField) {
  AuthError error;
  memset(&error, 0, sizeof error);
  error.dwCode = dwCode;
  error.ulResult = ulResult;
  size_t nLen = strnlen(lpszMessage, nMessageField);
  if (nLen < nMessageField && nLen < sizeof error.szMessage) memcpy(error.szMessage, lpszMessage, nLen);
  return error;
}
}  // namespace

bool CAuthAccount::AwaitsReply(uint16_t ushCommand) {
  if (ushAwaitedReply == ushCommand) {
    ushAwaitedReply = 0;  // the step is left, before any event can start the next one
    return true;
  }
  LogBinding.Trace(MSG_REPLY_OUT_OF_TURN, ushCommand, ushAwaitedReply, TickForLog());
  return false;
}

void CAuthAccount::OnVerifyInfo(const VerifyInfo* pInfo) {
  TCallGuard guard(this);
  if (!AwaitsReply(REPLY_VERIFY_INFO) || !pInfo) return;
  if (pInfo->ulResult == 1) {
    LogBinding.Trace(MSG_VERIFY_INFO_OK, TickForLog());
    // The connection stays open for request 310; no time limit runs while the player answers.
    ResetRequest();
    ushSourceId = pInfo->ushSourceId;
    ushDestinationId = pInfo->ushDestinationId;
    const QuestionBlock* pQuestions = &pInfo->QuestionBlock;
    Fire(&IAuthAccountEvents::OnVerifyQuestion, pQuestions);
    return;
  }
  AbandonRequest();
  LogBinding.Trace(MSG_VERIFY_INFO_FAIL, TickForLog());
  const AuthError error =
      MakeAuthError(AUTH_ERR_SERVER, pInfo->ulResult, pInfo->Message, sizeof pInfo->Message);
  const AuthError* pError = &error;
  Fire(&IAuthAccountEvents::OnAuthError, pError);
}

void CAuthAccount::OnVerifyResult(const VerifyResult* pResult) {
  TCallGuard guard(this);
  if (!AwaitsReply(REPLY_VERIFY_RESULT)) return;
  // The exchange is over, whatever the reply says.
  AbandonRequest();
  if (!pResult) return;
  char szMessage[MOSRI_LOG_LINE_BYTES];  // the server's text, escaped for the line
  LogBinding.Trace(MSG_VERIFY_RESULT, pResult->ushBusinessCode, pResult->ushSourceId,
                   pResult->ushDestinationId, static_cast<int>(pResult->dwUin),
                   static_cast<int>(pResult->ulResult), pResult->ushSppKeyLen,
                   EscapeAnsiText(pResult->Message, szMessage, sizeof szMessage));
  if (pResult->ulResult == 0) {
    LogBinding.Trace(MSG_SIGNATURE_OK, TickForLog());
    const unsigned char* pSppKey = pResult->SppKey;
    Fire(&IAuthAccountEvents::OnAuthSignature, pSppKey, DWORD(pResult->ushSppKeyLen));
    return;
  }
  LogBinding.Trace(MSG_SIGNATURE_FAIL, TickForLog());
  const AuthError error =
      MakeAuthError(AUTH_ERR_SERVER, pResult->ulResult, pResult->Message, sizeof pResult->Message);
  const AuthError* pError = &error;
  Fire(&IAuthAccountEvents::OnAuthError, pError);
}

void CAuthAccount::OnRequestFailed(int nLastError) {
  AbandonRequest();
  uint32_t dwCode = AUTH_ERR_NONE;
  if (nLastError == ERR_OVERALL_TIMEOUT) dwCode = AUTH_ERR_TIMEOUT;
  if (nLastError == ERR_CONNECTION) dwCode = AUTH_ERR_CONNECT;
  const char* lpszMessage = dwCode == AUTH_ERR_NONE ? "" : MSG_LOGIN_TIMEOUT;
  const AuthError error = MakeAuthError(dwCode, 0, lpszMessage, strlen(lpszMessage) + 1);
  const AuthError* pError = &error;
  Fire(&IAuthAccountEvents::OnAuthError, pError);
}

void CAuthAccount::OnTick(DWORD) { CheckTimeout(); }
