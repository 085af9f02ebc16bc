#include "tools/authhost/HostSession.h"

#include <stdlib.h>
#include <string.h>

#include "mosri/TcpClient.h"
#include "platform/Win32.h"
#include "tools/authhost/InputFile.h"
#include "tools/authhost/Text.h"

bool LoadLoginData(const std::string& path, LoginData& login, std::string& error) {
  char value[600];
  auto read = [&](const char* key) {
    value[0] = '\0';
    GetPrivateProfileStringA("login", key, "", value, sizeof value, path.c_str());
    return std::string(value);
  };
  if (!CheckInputFile("login file", path, error)) return false;
  if (_access(path.c_str(), 0) != 0) {
    error = "cannot read the login file " + path;
    return false;
  }
  std::vector<unsigned char> bytes;
  const std::string uin = read("uin");
  char* end = nullptr;
  unsigned long long n = strtoull(uin.c_str(), &end, 10);
  if (uin.empty() || *end != '\0' || n > 0xFFFFFFFFull) {
    error = path + ": uin must be a number";
    return false;
  }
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

bool HostSession::Fail(const std::string& stage, const std::string& message, int code) {
  m_report.Failure(stage, message);
  m_bDone = true;
  m_nExit = code;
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

bool HostSession::Start(const HostOptions& o, const LoginData& login) {
  if (!o.strServerList.empty() && !m_pAuth->SetFreePath(AbsolutePath(o.strServerList).c_str()))
    return Fail("server list", "the server-list file " + o.strServerList + " does not exist",
                HOST_EXIT_FAILURE);
  m_pAuth->SetBusinessCode(o.ushBusinessCode);

  TcpClientConfig config;
  memset(&config, 0, sizeof config);
  config.dwSize = sizeof config;
  config.dwConnectTimeoutMs = o.dwConnectTimeoutMs;
  if (!m_pAuth->Initialize(o.dwConnectTimeoutMs ? &config : nullptr))
    return Fail("initialize", "the component could not load its server list (see the log)",
                HOST_EXIT_FAILURE);

  const auto* key = reinterpret_cast<const unsigned char*>(login.LoginKey.data());
  const auto* signature = reinterpret_cast<const unsigned char*>(login.GameSignature.data());
  if (!m_pAuth->SetLoginInfo(login.dwUin, key, static_cast<int>(login.LoginKey.size()), signature,
                             static_cast<int>(login.GameSignature.size())))
    return Fail("login", "the login data was refused", HOST_EXIT_FAILURE);

  if (!m_pAuth->VerifyAuthSignature(o.dwBusinessID, o.dwOperationType, o.dwSubOperatureType, o.dwAppId,
                                    o.dwToUin, o.dwMoney, o.ExtraData.empty() ? nullptr : o.ExtraData.data(),
                                    static_cast<int>(o.ExtraData.size())))
    return Fail("verify", "the request was refused (see the log)", HOST_EXIT_FAILURE);
  m_report.Progress("Verifying the operation with the authentication server...");
  return true;
}

int HostSession::Run(const HostOptions& o, const LoginData& login) {
  IComponent* pComponent = m_pFactory->CreateInstance(MOSRI_ID_AUTH_ACCOUNT, o.strRegistry.c_str());
  if (!pComponent) {
    Fail("create", "the factory could not create component 1250 (AuthAccount.dll)", HOST_EXIT_FAILURE);
    return m_nExit;
  }
  m_pAuth = static_cast<IAuthAccount*>(pComponent);
  m_pAuth->Advise(static_cast<IAuthAccountEvents*>(this), 0);

  m_bDone = false;
  if (Start(o, login)) {
    // Every event of the component arrives inside RunEvents, on this thread.
    const DWORD start = GetTickCount();
    while (!m_bDone) {
      if (GetTickCount() - start > o.dwWaitMs) {
        Fail("wait", "no verdict within " + std::to_string(o.dwWaitMs) + " ms", HOST_EXIT_TIMEOUT);
        break;
      }
      m_pFactory->RunEvents(100);
    }
  }

  m_pAuth->Unadvise(static_cast<IAuthAccountEvents*>(this));
  if (!m_pFactory->ReleaseInstance(pComponent)) pComponent->Release(0);
  m_pAuth = nullptr;
  return m_nExit;
}

void HostSession::OnAuthSignature(const unsigned char* pSppKey, DWORD ushSppKeyLen) {
  m_report.Signature(pSppKey, ushSppKeyLen);
  m_bDone = true;
  m_nExit = HOST_EXIT_VERIFIED;
}

void HostSession::OnAuthError(const AuthError* pError) {
  m_report.Error(*pError);
  m_bDone = true;
  switch (pError->dwCode) {
    case AUTH_ERR_SERVER:
      m_nExit = HOST_EXIT_REFUSED;
      break;
    case AUTH_ERR_TIMEOUT:
      m_nExit = HOST_EXIT_TIMEOUT;
      break;
    case AUTH_ERR_CONNECT:
      m_nExit = HOST_EXIT_CONNECTION;
      break;
    default:
      m_nExit = HOST_EXIT_FAILURE;
      break;
  }
}

void HostSession::OnVerifyQuestion(const QuestionBlock* pQuestions) {
  m_report.Questions(*pQuestions);
  QuestionBlock block;
  std::string error;
  if (!FillAnswers(*pQuestions, m_answers, block, error)) {
    Fail("m_answers", error, HOST_EXIT_FAILURE);
    m_pAuth->Stop();
    return;
  }
  // Answering from inside the event is allowed: the connection of reply 309 is still open.
  if (!m_pAuth->VerifyAnswer(&block)) {
    Fail("m_answers", "the m_answers were refused by the component (see the log)", HOST_EXIT_FAILURE);
    return;
  }
  m_report.AnswersSent();
}
