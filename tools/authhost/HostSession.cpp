/*
 * Reads the login data and drives one verification from creating the component to releasing it.
 * Run registers the session as event sink, lets Start send the request, then pumps events until a
 * handler or Fail sets bDone, or the wait limit passes. The handlers and Fail share bDone and
 * nExit with that loop: they record the outcome, and Run does the clean-up once the pump has
 * returned. A question event is answered in place and leaves the loop running for the verdict.
 */
#include "tools/authhost/HostSession.h"

#include <stdlib.h>
#include <string.h>

#include "mosri/TcpClient.h"
#include "platform/Win32.h"
#include "tools/authhost/InputFile.h"
#include "tools/authhost/Text.h"

bool LoadLoginData(const std::string& path, LoginData& login, std::string& error) {
  char value[600];
  // A missing key reads as empty text. The buffer has room for the longest value accepted, a
  // 128-byte signature written as 256 hex digits.
  auto read = [&](const char* key) {
    value[0] = '\0';
    GetPrivateProfileStringA("login", key, "", value, sizeof value, path.c_str());
    return std::string(value);
  };
  if (!CheckInputFile("login file", path, error)) return false;
  // The profile call cannot report a missing file, it just returns the default, so without this
  // test the message would blame uin.
  if (_access(path.c_str(), 0) != 0) { error = "cannot read the login file " + path; return false; }
  std::vector<unsigned char> bytes;
  const std::string uin = read("uin");
  char* end = nullptr;
  unsigned long long n = strtoull(uin.c_str(), &end, 10);
  // The whole text has to be digits that fit 32 bits: 4294967295 passes, while 4294967296 or
  // "123x" is refused.
  if (uin.empty() || *end != '\0' || n > 0xFFFFFFFFull) { error = path + ": uin must be a number"; return false; }
  login.dwUin = static_cast<DWORD>(n);
  if (!HexDecode(read("login_key"), bytes) || bytes.size() != AUTH_LOGIN_KEY_BYTES) {
    error = path + ": login_key must be 32 hex digits";
    return false;
  }
  login.LoginKey.assign(bytes.begin(), bytes.end());
  if (!HexDecode(read("game_signature"), bytes) || bytes.empty() ||
      bytes.size() > AUTH_MAX_GAME_SIGNATURE_BYTES) {
    error = path + ": game_signature must be 1 to 128 bytes as hex digits";
    return false;
  }
  login.GameSignature.assign(bytes.begin(), bytes.end());
  return true;
}

// The constant false lets a caller report and leave in one return statement.
bool HostSession::Fail(const std::string& stage, const std::string& message, int code) {
  report.Failure(stage, message);
  bDone = true;
  nExit = code;
  return false;
}

namespace {

// The command line names files relative to the working directory; the component would
// resolve a relative name under the framework's root path instead.
std::string AbsolutePath(const std::string& path) {
#ifdef _WIN32
  char full[MAX_PATH];
  return _fullpath(full, path.c_str(), sizeof full) ? std::string(full) : path;
#else
  char* full = realpath(path.c_str(), nullptr);
  std::string result = full ? std::string(full) : path;
  free(full);
  return result;
#endif
}

}  // namespace

// The order matters: the server-list path has to be set before Initialize, which loads that list,
// and the login data before the request that relies on it. The first refused step ends the run
// through Fail.
bool HostSession::Start(const HostOptions& o, const LoginData& login) {
  if (!o.strServerList.empty() && !pAuth->SetFreePath(AbsolutePath(o.strServerList).c_str()))
    return Fail("server list", "the server-list file " + o.strServerList + " does not exist", HOST_EXIT_FAILURE);
  pAuth->SetBusinessCode(o.ushBusinessCode);

  TcpClientConfig config;
  memset(&config, 0, sizeof config);
  config.dwSize = sizeof config;
  config.dwConnectTimeoutMs = o.dwConnectTimeoutMs;
  // A null configuration stands for no limit given on the command line, which leaves the connect
  // time-out at its default.
  if (!pAuth->Initialize(o.dwConnectTimeoutMs ? &config : nullptr))
    return Fail("initialize", "the component could not load its server list (see the log)", HOST_EXIT_FAILURE);

  const auto* key = reinterpret_cast<const unsigned char*>(login.LoginKey.data());
  const auto* signature = reinterpret_cast<const unsigned char*>(login.GameSignature.data());
  if (!pAuth->SetLoginInfo(login.dwUin, key, static_cast<int>(login.LoginKey.size()), signature,
                           static_cast<int>(login.GameSignature.size())))
    return Fail("login", "the login data was refused", HOST_EXIT_FAILURE);

  if (!pAuth->VerifyAuthSignature(o.dwBusinessID, o.dwOperationType, o.dwSubOperatureType,
                                  o.dwAppId, o.dwToUin, o.dwMoney,
                                  o.ExtraData.empty() ? nullptr : o.ExtraData.data(),
                                  static_cast<int>(o.ExtraData.size())))
    return Fail("verify", "the request was refused (see the log)", HOST_EXIT_FAILURE);
  report.Progress("Verifying the operation with the authentication server...");
  return true;
}

int HostSession::Run(const HostOptions& o, const LoginData& login) {
  IComponent* pComponent = pFactory->CreateInstance(MOSRI_ID_AUTH_ACCOUNT, o.strRegistry.c_str());
  if (!pComponent) {
    Fail("create", "the factory could not create component 1250 (AuthAccount.dll)", HOST_EXIT_FAILURE);
    return nExit;
  }
  pAuth = static_cast<IAuthAccount*>(pComponent);
  pAuth->Advise(static_cast<IAuthAccountEvents*>(this), 0);

  bDone = false;
  if (Start(o, login)) {
    // Every event of the component arrives inside RunEvents, on this thread.
    const DWORD start = GetTickCount();
    while (!bDone) {
      // Unsigned subtraction stays right when the tick count wraps: a start of 0xFFFFFF00 and a
      // current value of 0x100 give 0x200, or 512 ms.
      if (GetTickCount() - start > o.dwWaitMs) {
        Fail("wait", "no verdict within " + std::to_string(o.dwWaitMs) + " ms", HOST_EXIT_TIMEOUT);
        break;
      }
      pFactory->RunEvents(100);
    }
  }

  // A failed Start comes through here too. The sink is removed before the release so that the
  // component no longer refers to this session, and the direct Release covers an instance the
  // factory does not take back.
  pAuth->Unadvise(static_cast<IAuthAccountEvents*>(this));
  if (!pFactory->ReleaseInstance(pComponent)) pComponent->Release(0);
  pAuth = nullptr;
  return nExit;
}

void HostSession::OnAuthSignature(const unsigned char* pSppKey, DWORD ushSppKeyLen) {
  report.Signature(pSppKey, ushSppKeyLen);
  bDone = true;
  nExit = HOST_EXIT_VERIFIED;
}

void HostSession::OnAuthError(const AuthError* pError) {
  report.Error(*pError);
  bDone = true;
  // The component's time-out shares its exit code with the wait limit in Run, so a script sees
  // both as 2.
  switch (pError->dwCode) {
    case AUTH_ERR_SERVER: nExit = HOST_EXIT_REFUSED; break;
    case AUTH_ERR_TIMEOUT: nExit = HOST_EXIT_TIMEOUT; break;
    case AUTH_ERR_CONNECT: nExit = HOST_EXIT_CONNECTION; break;
    default: nExit = HOST_EXIT_FAILURE; break;
  }
}

void HostSession::OnVerifyQuestion(const QuestionBlock* pQuestions) {
  report.Questions(*pQuestions);
  QuestionBlock block;
  std::string error;
  // A missing answer ends the run here: Fail sets the exit code, then Stop abandons the request
  // still open in the component.
  if (!FillAnswers(*pQuestions, answers, block, error)) {
    Fail("answers", error, HOST_EXIT_FAILURE);
    pAuth->Stop();
    return;
  }
  // Answering from inside the event is allowed: the connection of reply 309 is still open.
  if (!pAuth->VerifyAnswer(&block)) {
    Fail("answers", "the answers were refused by the component (see the log)", HOST_EXIT_FAILURE);
    return;
  }
  report.AnswersSent();
}
