// One verification as a game client runs it: the component, its event sink and the pump.
#pragma once

#include <string>

#include "mosri/AuthAccount.h"
#include "mosri/Factory.h"
#include "tools/authhost/Answers.h"
#include "tools/authhost/Options.h"
#include "tools/authhost/Report.h"

enum HostExitCode {
  HOST_EXIT_VERIFIED = 0,
  HOST_EXIT_REFUSED = 1,
  HOST_EXIT_TIMEOUT = 2,
  HOST_EXIT_CONNECTION = 3,
  HOST_EXIT_FAILURE = 4,
  HOST_EXIT_USAGE = 64,
};

struct LoginData {
  DWORD dwUin = 0;
  std::string LoginKey;       // 16 bytes
  std::string GameSignature;  // 1 to 128 bytes
};

// Reads [login] uin, login_key, game_signature; false with a message.
bool LoadLoginData(const std::string& path, LoginData& login, std::string& error);

class HostSession : public IAuthAccountEvents {
 public:
  HostSession(ComponentFactory* pFactory, AnswerSource& answers, HostReport& report)
      : m_pFactory(pFactory), m_answers(answers), m_report(report) {}
  // Creates the component, runs the verification, releases the component; the exit code.
  int Run(const HostOptions& options, const LoginData& login);

  int GetVersion() override { return 1; }
  void OnAuthSignature(const unsigned char* pSppKey, DWORD ushSppKeyLen) override;
  void OnAuthError(const AuthError* pError) override;
  void OnVerifyQuestion(const QuestionBlock* pQuestions) override;

 private:
  // Set-up up to the hand-over of request 308; false when a step was refused.
  bool Start(const HostOptions& options, const LoginData& login);
  // Reports a failure of the host and ends the run with the exit code; always false.
  bool Fail(const std::string& stage, const std::string& message, int nExit);

  ComponentFactory* m_pFactory;
  AnswerSource& m_answers;
  HostReport& m_report;
  IAuthAccount* m_pAuth = nullptr;
  bool m_bDone = false;
  int m_nExit = HOST_EXIT_FAILURE;
};
