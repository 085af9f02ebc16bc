// The host of the soak: counts the events of the component it holds and acts from inside
// them as the plan of the running verification says (answers, or releases the component).
#pragma once

#include <stdint.h>

#include "SoakPlan.h"
#include "mosri/AuthAccount.h"

namespace soaktest {

class SoakHost : public IAuthAccountEvents {
 public:
  int GetVersion() override { return 1; }
  void OnAuthSignature(const unsigned char* pSppKey, DWORD ushSppKeyLen) override;
  void OnAuthError(const AuthError* pError) override;
  void OnVerifyQuestion(const QuestionBlock* pQuestions) override;

  // The component in use; null once the host released it.
  IAuthAccount* pAccount = nullptr;
  // The plan of the verification under way.
  Plan CurrentPlan;

  // Since the verification began.
  int nSignatures = 0;
  int nErrors = 0;
  int nQuestions = 0;
  uint32_t dwLastErrorCode = 0;
  size_t nLastKeyLength = 0;
  // VerifyAnswer's result when called inside OnVerifyQuestion; -1 when it was not.
  long nAnswerResult = -1;

  void BeginVerification(const Plan& plan);
  int TerminalEvents() const { return nSignatures + nErrors; }
  // The host's answers: one answer text.
  static const QuestionBlock& Answers();
  void ReleaseAccount();
};

}  // namespace soaktest
