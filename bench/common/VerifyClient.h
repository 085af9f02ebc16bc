// One CAuthAccount driven the way a game client drives it: created through the factory,
// initialised with the sample account's login data, and answering the server's questions
// from inside OnVerifyQuestion as soon as they arrive. Every event comes from RunEvents.
#pragma once

#include <string>

#include "bench/common/AuthComponent.h"
#include "bench/common/BenchRoot.h"
#include "bench/common/SampleAccount.h"
#include "mosri/AuthAccount.h"
#include "server/accounts/Accounts.h"

namespace bench {

class VerifyClient final : public IAuthAccountEvents {
 public:
  enum Outcome { kRunning, kVerified, kFailed };

  VerifyClient() = default;
  VerifyClient(const VerifyClient&) = delete;
  VerifyClient& operator=(const VerifyClient&) = delete;

  // Creates the component and sets it up up to the login data of the account (the sample's by
  // default), with the server list given (the root's own by default); false when a step was
  // refused.
  bool Open(ComponentFactory* pFactory, const BenchRoot& root);
  bool Open(ComponentFactory* pFactory, const BenchRoot& root, const std::string& strServerList,
            const authsrv::Account& account);
  // Hands request 308 over; false when refused.
  bool Start();
  Outcome State() const { return m_outcome; }
  // The monotonic time and this thread's CPU time when the verdict reached the host, in
  // microseconds: the end of a verification as a player sees it (what the pump tidies up
  // after the event, the connection's close among it, comes later).
  double VerdictUs() const { return m_dVerdictUs; }
  double VerdictCpuUs() const { return m_dVerdictCpuUs; }
  unsigned LastError() const { return m_dwLastError; }

  int GetVersion() override { return 1; }
  void OnAuthSignature(const unsigned char* pSppKey, DWORD ushSppKeyLen) override;
  void OnAuthError(const AuthError* pError) override;
  void OnVerifyQuestion(const QuestionBlock* pQuestions) override;

 private:
  AuthComponent m_auth;  // released when the client goes
  Outcome m_outcome = kRunning;
  unsigned m_dwLastError = 0;
  double m_dVerdictUs = 0;
  double m_dVerdictCpuUs = 0;
};

}  // namespace bench
