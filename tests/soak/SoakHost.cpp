/*
 * Counts the events of one verification and carries out the plan's host behaviour from inside
 * them. Each event is counted before the component may be released or answered, so the counts hold
 * even once it is gone.
 */
#include "SoakHost.h"

#include <string.h>

namespace soaktest {

void SoakHost::BeginVerification(const Plan& plan) {
  CurrentPlan = plan;
  nSignatures = nErrors = nQuestions = 0;
  dwLastErrorCode = 0;
  nLastKeyLength = 0;
  nAnswerResult = -1;
}

const QuestionBlock& SoakHost::Answers() {
  static const QuestionBlock answers = [] {
    QuestionBlock block;
    memset(&block, 0, sizeof block);
    block.Answer.chItemCount = 1;
    block.Answer.Items[0].chMbItemId = MB_ITEM_TEXT;
    strcpy(block.Answer.Items[0].szText, "1234");
    return block;
  }();
  return answers;
}

void SoakHost::ReleaseAccount() {
  IAuthAccount* pReleased = pAccount;
  // The pointer is cleared before Release runs, so a repeated call, or an event raised during the
  // release, finds null and cannot release twice.
  pAccount = nullptr;
  if (pReleased) pReleased->Release(0);
}

void SoakHost::OnAuthSignature(const unsigned char*, DWORD ushSppKeyLen) {
  ++nSignatures;
  nLastKeyLength = ushSppKeyLen;
  if (CurrentPlan.eRelease == HostRelease::InTerminal) ReleaseAccount();
}

void SoakHost::OnAuthError(const AuthError* pError) {
  ++nErrors;
  dwLastErrorCode = pError ? pError->dwCode : 0xFFFFFFFFu;
  if (CurrentPlan.eRelease == HostRelease::InTerminal) ReleaseAccount();
}

void SoakHost::OnVerifyQuestion(const QuestionBlock*) {
  ++nQuestions;
  // A planned release wins over a planned answer, and nAnswerResult then stays -1.
  if (CurrentPlan.eRelease == HostRelease::InQuestion) {
    ReleaseAccount();
  } else if (CurrentPlan.bAnswerInsideEvent && pAccount) {
    nAnswerResult = static_cast<long>(pAccount->VerifyAnswer(&Answers()));
  }
}

}  // namespace soaktest
