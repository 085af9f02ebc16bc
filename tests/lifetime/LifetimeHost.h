// The host of the lifetime cycles: answers the questions from inside the event and counts
// the terminal events of the verification under way.
#pragma once

#include "mosri/AuthAccount.h"

namespace lifetimetest {

class LifetimeHost : public IAuthAccountEvents {
 public:
  int GetVersion() override { return 1; }
  void OnAuthSignature(const unsigned char*, DWORD) override { ++nSignatures; }
  void OnAuthError(const AuthError*) override { ++nErrors; }
  void OnVerifyQuestion(const QuestionBlock*) override;

  IAuthAccount* pAccount = nullptr;
  int nSignatures = 0;
  int nErrors = 0;
  int nQuestions = 0;
  DWORD dwAnswerResult = 0;
};

}  // namespace lifetimetest
