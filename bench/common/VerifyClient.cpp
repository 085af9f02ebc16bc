/*
 * Drives verifications on one component and keeps the latest outcome for a caller that pumps
 * events. Open hands over the account's login data, Start begins a run, and the event handlers
 * then move the outcome from kRunning to kVerified or kFailed.
 */
#include "bench/common/VerifyClient.h"

#include <memory>

#include "bench/common/Clocks.h"
#include "bench/common/SampleAccount.h"

namespace bench {

bool VerifyClient::Open(ComponentFactory* pFactory, const BenchRoot& root) {
  return Open(pFactory, root, root.ServerListPath(), SampleAccount());
}

bool VerifyClient::Open(ComponentFactory* pFactory, const BenchRoot& root, const std::string& strServerList,
                        const authsrv::Account& account) {
  LoginData login;
  login.dwUin = account.dwUin;
  login.LoginKey.assign(account.LoginKey.begin(), account.LoginKey.end());
  login.GameSignature.assign(account.GameSignature.begin(), account.GameSignature.end());
  return m_auth.Open(pFactory, this, root.RegistryPath(), strServerList, login);
}

bool VerifyClient::Start() {
  // Reset before the request, or a verdict left from the previous run would end the caller's wait
  // at once.
  m_outcome = kRunning;
  return m_auth->GetAuthSignature(1, 2, 0, 0, 0, 0) != 0;
}

void VerifyClient::OnAuthSignature(const unsigned char*, DWORD) {
  // The clocks are read first; a failure leaves these times as they were.
  m_dVerdictUs = MonotonicUs();
  m_dVerdictCpuUs = ThreadCpuUs();
  m_outcome = kVerified;
}

void VerifyClient::OnAuthError(const AuthError* pError) {
  m_dwLastError = pError->dwCode;
  m_outcome = kFailed;
}

void VerifyClient::OnVerifyQuestion(const QuestionBlock* pQuestions) {
  auto answers = std::make_unique<QuestionBlock>();
  // Without answers the run cannot go on, so it is stopped and marked failed here, which ends the
  // caller's loop.
  if (!FillSampleAnswers(*pQuestions, *answers) || !m_auth->VerifyAnswer(answers.get())) {
    m_auth->Stop();
    m_outcome = kFailed;
  }
}

}  // namespace bench
