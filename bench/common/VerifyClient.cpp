#include "bench/common/VerifyClient.h"

#include <memory>

#include "bench/common/Clocks.h"
#include "bench/common/SampleAccount.h"

namespace bench {

VerifyClient::~VerifyClient() {
  if (!m_pAuth) return;
  m_pAuth->Unadvise(static_cast<IAuthAccountEvents*>(this));
  if (!m_pFactory->ReleaseInstance(m_pAuth)) m_pAuth->Release(0);
}

bool VerifyClient::Open(ComponentFactory* pFactory, const BenchRoot& root) {
  return Open(pFactory, root, root.ServerListPath(), SampleAccount());
}

bool VerifyClient::Open(ComponentFactory* pFactory, const BenchRoot& root, const std::string& strServerList,
                        const authsrv::Account& account) {
  m_pFactory = pFactory;
  IComponent* pComponent = pFactory->CreateInstance(MOSRI_ID_AUTH_ACCOUNT, root.RegistryPath().c_str());
  if (!pComponent) return false;
  m_pAuth = static_cast<IAuthAccount*>(pComponent);
  m_pAuth->Advise(static_cast<IAuthAccountEvents*>(this), 0);
  if (!m_pAuth->SetFreePath(strServerList.c_str())) return false;
  m_pAuth->SetBusinessCode(1);
  if (!m_pAuth->Initialize(nullptr)) return false;
  return m_pAuth->SetLoginInfo(account.dwUin, account.LoginKey.data(), int(account.LoginKey.size()),
                               account.GameSignature.data(), int(account.GameSignature.size())) != 0;
}

bool VerifyClient::Start() {
  m_outcome = kRunning;
  return m_pAuth->GetAuthSignature(1, 2, 0, 0, 0, 0) != 0;
}

void VerifyClient::OnAuthSignature(const unsigned char*, DWORD) {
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
  if (!FillSampleAnswers(*pQuestions, *answers) || !m_pAuth->VerifyAnswer(answers.get())) {
    m_pAuth->Stop();
    m_outcome = kFailed;
  }
}

}  // namespace bench
