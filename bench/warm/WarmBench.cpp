// bench_warm: warm verifications in one process, the same program for both targets (native,
// and the .exe under Wine): one component created and initialised once, then verifications one
// after another against an authserverd whose list is given, each timed from the hand-over of
// request 308 to OnAuthSignature, the answers filled from inside OnVerifyQuestion.
//
//   bench_warm --factory DLL --registry INI --server-list XML --login INI --answers TXT
//              [--samples N] [--warmup N] [--label NAME] [--mark]
//
// Prints "RESULT warm.NAME.median_us X" and the like. --mark brackets one further
// verification, after the measured ones, with two named events ("bench-warm-begin",
// "bench-warm-end") that a trace of the Windows program's server requests can be cut at.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/common/AuthComponent.h"
#include "bench/common/Stats.h"
#include "mosri/AuthAccount.h"
#include "platform/Win32.h"
#include "tools/authhost/Answers.h"
#include "tools/authhost/FactoryLibrary.h"
#include "tools/authhost/HostSession.h"

namespace {

struct Options {
  std::string strFactory, strRegistry, strServerList, strLogin, strAnswers, strLabel = "native";
  int nSamples = 200;
  int nWarmup = 20;
  bool bMark = false;
};

const char kUsage[] =
    "usage: bench_warm --factory DLL --registry INI --server-list XML --login INI --answers TXT\n"
    "                  [--samples N] [--warmup N] [--label NAME] [--mark]\n";

bool ParseCount(const char* lpszText, int nMin, int& n) {
  char* end = nullptr;
  const long v = strtol(lpszText, &end, 10);
  if (end == lpszText || *end != 0 || v < nMin || v > 1000000) return false;
  n = int(v);
  return true;
}

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--mark") {
      o.bMark = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const char* lpszValue = argv[++i];
    if (arg == "--factory") o.strFactory = lpszValue;
    else if (arg == "--registry") o.strRegistry = lpszValue;
    else if (arg == "--server-list") o.strServerList = lpszValue;
    else if (arg == "--login") o.strLogin = lpszValue;
    else if (arg == "--answers") o.strAnswers = lpszValue;
    else if (arg == "--label") o.strLabel = lpszValue;
    else if (arg == "--samples") {
      if (!ParseCount(lpszValue, 1, o.nSamples)) return false;
    } else if (arg == "--warmup") {
      if (!ParseCount(lpszValue, 0, o.nWarmup)) return false;
    } else return false;
  }
  return !o.strFactory.empty() && !o.strRegistry.empty() && !o.strServerList.empty() && !o.strLogin.empty() &&
         !o.strAnswers.empty();
}

// One component, verifying again and again.
class WarmClient final : public IAuthAccountEvents {
 public:
  WarmClient(ComponentFactory* pFactory, AnswerSource& answers) : m_pFactory(pFactory), m_answers(answers) {}
  WarmClient(const WarmClient&) = delete;
  WarmClient& operator=(const WarmClient&) = delete;

  bool Open(const Options& o, const LoginData& login) {
    return m_auth.Open(m_pFactory, this, o.strRegistry, o.strServerList, login);
  }

  // One whole verification; false with the reason when it did not end in a signature.
  bool Verify(std::string& error) {
    m_bDone = m_bVerified = false;
    m_strError.clear();
    if (!m_auth->VerifyAuthSignature(1, 2, 0, 0, 0, 0, nullptr, 0)) {
      error = "the request was refused";
      return false;
    }
    const DWORD dwStart = GetTickCount();
    while (!m_bDone) {
      if (GetTickCount() - dwStart > 30000) {
        error = "no verdict within 30 s";
        return false;
      }
      m_pFactory->RunEvents(100);
    }
    error = m_strError;
    return m_bVerified;
  }

  int GetVersion() override { return 1; }
  void OnAuthSignature(const unsigned char*, DWORD) override {
    m_bVerified = true;
    m_bDone = true;
  }
  void OnAuthError(const AuthError* pError) override {
    char szCode[32];
    snprintf(szCode, sizeof szCode, "0x%08lX", static_cast<unsigned long>(pError->dwCode));
    m_strError = std::string("error event ") + szCode;
    m_bDone = true;
  }
  void OnVerifyQuestion(const QuestionBlock* pQuestions) override {
    QuestionBlock block;
    if (!FillAnswers(*pQuestions, m_answers, block, m_strError) || !m_auth->VerifyAnswer(&block)) {
      if (m_strError.empty()) m_strError = "the answers were refused";
      m_auth->Stop();
      m_bDone = true;
    }
  }

 private:
  ComponentFactory* m_pFactory;
  AnswerSource& m_answers;
  bench::AuthComponent m_auth;  // released when the client goes
  bool m_bDone = false;
  bool m_bVerified = false;
  std::string m_strError;
};

// A named event made and closed at once: a mark in a trace of the server requests.
void Mark(const char* lpszName) {
#ifdef _WIN32
  HANDLE hEvent = CreateEventA(nullptr, FALSE, FALSE, lpszName);
  if (hEvent) CloseHandle(hEvent);
#else
  (void)lpszName;
#endif
}

int Fail(const std::string& what) {
  fprintf(stderr, "bench_warm: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    fputs(kUsage, stderr);
    return 64;
  }
  std::string error;
  LoginData login;
  if (!LoadLoginData(o.strLogin, login, error)) return Fail(error);
  FileAnswers answers;
  if (!answers.Load(o.strAnswers, error)) return Fail(error);
  FactoryLibrary factory;
  if (!factory.Load(o.strFactory, error)) return Fail(error);

  WarmClient client(factory.Factory(), answers);
  if (!client.Open(o, login)) return Fail("the component could not be set up");
  std::vector<double> samples;
  samples.reserve(size_t(o.nSamples));
  for (int i = 0; i < o.nWarmup + o.nSamples; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!client.Verify(error)) return Fail("verification " + std::to_string(i + 1) + ": " + error);
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    if (i >= o.nWarmup) samples.push_back(took.count());
  }
  if (o.bMark) {
    Mark("bench-warm-begin");
    const bool bVerified = client.Verify(error);
    Mark("bench-warm-end");
    if (!bVerified) return Fail("the marked verification: " + error);
  }
  const bench::Summary s = bench::Summarize(samples);
  const char* lpszLabel = o.strLabel.c_str();
  printf("RESULT warm.%s.median_us %.1f\n", lpszLabel, s.dMedian);
  printf("RESULT warm.%s.p99_us %.1f\n", lpszLabel, s.dP99);
  printf("RESULT warm.%s.min_us %.1f\n", lpszLabel, s.dMin);
  printf("RESULT warm.%s.samples %d\n", lpszLabel, s.nSamples);
  return 0;
}
