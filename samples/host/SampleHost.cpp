// SampleHost: the smallest complete host of AuthAccount.dll. It loads MosFact.dll, creates the
// AuthAccount component through the framework's factory, verifies one operation with the
// authentication server, answers the server's security items from a file and prints what
// happens. A game does the same with its own login data and its own dialogs.
//
//   SampleHost LOGIN_FILE ANSWERS_FILE
//
// Beside SampleHost.exe: MosFact.dll, AuthAccount.dll, Mosri.ini and config\OndiSvrs.xml.
// LOGIN_FILE is an INI file with the section [login]: uin, login_key (32 hex digits) and
// game_signature (hex, 1 to 128 bytes). ANSWERS_FILE holds UTF-8 lines "ITEM = text",
// "ITEM.Q = text" (question Q of a questions item) and "ITEM.data = HEX" (card data); ITEM
// counts from 1, '#' starts a comment.
//
// Exit code: 0 verified, 1 not verified (the reason is printed), 2 set-up failed.
//
// Build: i686-w64-mingw32-g++ -std=c++11 -O2 -static -I include SampleHost.cpp -o SampleHost.exe
//        cl /EHsc /I include SampleHost.cpp              (32-bit MSVC tools)
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "mosri/AuthAccount.h"
#include "mosri/Exports.h"
#include "mosri/Factory.h"
#include "mosri/QuestionBlockHelpers.h"

namespace {

// The operation to verify, in the values the authentication server knows (see "The operation"
// in docs/integration.md). The sample server verifies any operation.
const uint16_t kBusinessCode = 0;
const DWORD kBusinessId = 1, kOperationType = 2, kSubOperationType = 0, kAppId = 0;
const DWORD kToUin = 0, kMoney = 0;

enum { EXIT_VERIFIED = 0, EXIT_NOT_VERIFIED = 1, EXIT_SETUP = 2 };

// ---- Reading the sample files ----

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

bool HexToBytes(const std::string& strHex, std::vector<unsigned char>& bytes) {
  if (strHex.size() % 2 != 0) return false;
  bytes.clear();
  for (size_t i = 0; i < strHex.size(); i += 2) {
    const int nHigh = HexDigit(strHex[i]), nLow = HexDigit(strHex[i + 1]);
    if (nHigh < 0 || nLow < 0) return false;
    bytes.push_back(static_cast<unsigned char>(nHigh * 16 + nLow));
  }
  return true;
}

std::string Trim(const std::string& strText) {
  const char* kBlanks = " \t\r\n";
  const size_t nBegin = strText.find_first_not_of(kBlanks);
  if (nBegin == std::string::npos) return "";
  return strText.substr(nBegin, strText.find_last_not_of(kBlanks) - nBegin + 1);
}

// The component takes texts in the ANSI code page; the answers file is UTF-8. False when a
// character has no place in the ANSI code page.
bool Utf8ToAnsi(const std::string& strUtf8, std::string& strAnsi) {
  strAnsi.clear();
  if (strUtf8.empty()) return true;
  const int nUtf8 = static_cast<int>(strUtf8.size());
  const int nWide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, strUtf8.data(), nUtf8, NULL, 0);
  if (nWide <= 0) return false;
  std::vector<wchar_t> wide(static_cast<size_t>(nWide));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, strUtf8.data(), nUtf8, &wide[0], nWide);
  BOOL bUsedDefault = FALSE;
  const int nAnsi = WideCharToMultiByte(CP_ACP, 0, &wide[0], nWide, NULL, 0, NULL, &bUsedDefault);
  if (nAnsi <= 0 || bUsedDefault) return false;
  strAnsi.resize(static_cast<size_t>(nAnsi));
  WideCharToMultiByte(CP_ACP, 0, &wide[0], nWide, &strAnsi[0], nAnsi, NULL, &bUsedDefault);
  return !bUsedDefault;
}

struct Login {
  DWORD dwUin;
  std::vector<unsigned char> Key;        // AUTH_LOGIN_KEY_BYTES
  std::vector<unsigned char> Signature;  // 1 to AUTH_MAX_GAME_SIGNATURE_BYTES
};

bool ReadLogin(const char* lpszFile, Login& login) {
  // The INI reader looks for a bare file name in the Windows folder: give it a full path.
  char szPath[MAX_PATH];
  const DWORD nPath = GetFullPathNameA(lpszFile, MAX_PATH, szPath, NULL);
  if (nPath == 0 || nPath >= MAX_PATH || GetFileAttributesA(szPath) == INVALID_FILE_ATTRIBUTES) {
    fprintf(stderr, "cannot read the login file %s\n", lpszFile);
    return false;
  }
  char szValue[600];
  GetPrivateProfileStringA("login", "uin", "", szValue, sizeof szValue, szPath);
  char* pEnd = NULL;
  const unsigned long nUin = strtoul(szValue, &pEnd, 10);
  login.dwUin = static_cast<DWORD>(nUin);
  bool bOk = szValue[0] >= '0' && szValue[0] <= '9' && *pEnd == '\0';
  GetPrivateProfileStringA("login", "login_key", "", szValue, sizeof szValue, szPath);
  bOk = HexToBytes(szValue, login.Key) && login.Key.size() == AUTH_LOGIN_KEY_BYTES && bOk;
  GetPrivateProfileStringA("login", "game_signature", "", szValue, sizeof szValue, szPath);
  bOk = HexToBytes(szValue, login.Signature) && !login.Signature.empty() &&
        login.Signature.size() <= AUTH_MAX_GAME_SIGNATURE_BYTES && bOk;
  if (!bOk)
    fprintf(stderr, "%s: [login] needs uin, login_key (32 hex digits), game_signature (hex)\n", lpszFile);
  return bOk;
}

typedef std::map<std::string, std::string> Answers;  // "1.2" -> UTF-8 text

bool ReadAnswers(const char* lpszFile, Answers& answers) {
  FILE* pFile = fopen(lpszFile, "rb");
  if (!pFile) {
    fprintf(stderr, "cannot read the answers file %s\n", lpszFile);
    return false;
  }
  char szLine[2048];
  for (int nLine = 1; fgets(szLine, sizeof szLine, pFile); ++nLine) {
    std::string strLine = szLine;
    if (nLine == 1 && strLine.compare(0, 3, "\xEF\xBB\xBF") == 0) strLine.erase(0, 3);  // UTF-8 mark
    strLine = Trim(strLine);
    if (strLine.empty() || strLine[0] == '#') continue;
    const size_t nEquals = strLine.find('=');
    if (nEquals == std::string::npos) {
      fprintf(stderr, "%s:%d: expected ITEM = answer\n", lpszFile, nLine);
      fclose(pFile);
      return false;
    }
    answers[Trim(strLine.substr(0, nEquals))] = Trim(strLine.substr(nEquals + 1));
  }
  fclose(pFile);
  return true;
}

// ---- The verification ----

// Receives the component's events. Every event arrives inside ComponentFactory::RunEvents, on
// the thread that calls it; the pointers an event passes live only for the call.
class Verification : public IAuthAccountEvents {
 public:
  Verification(IAuthAccount* pAuth, const Answers& answers) : m_pAuth(pAuth), m_answers(answers) {}

  bool Done() const { return m_bDone; }
  int ExitCode() const { return m_nExit; }

  int GetVersion() override { return 1; }

  void OnAuthSignature(const unsigned char* pSppKey, DWORD nSppKeyLen) override {
    // The key goes with the operation to the game's own server: copied now (the bytes live
    // only for the call), never shown or logged.
    m_SppKey.assign(pSppKey, pSppKey + nSppKeyLen);
    printf("Verified: the operation may go ahead (signature key of %u bytes).\n",
           static_cast<unsigned>(nSppKeyLen));
    Finish(EXIT_VERIFIED);
  }

  void OnAuthError(const AuthError* pError) override {
    const char* lpszWhy = "the request could not be sent";
    if (pError->dwCode == AUTH_ERR_SERVER) lpszWhy = "refused by the server";
    if (pError->dwCode == AUTH_ERR_TIMEOUT) lpszWhy = "no answer from the server in time";
    if (pError->dwCode == AUTH_ERR_CONNECT) lpszWhy = "no connection to the server";
    printf("Not verified: %s (code 0x%08X, result %u) %s\n", lpszWhy, static_cast<unsigned>(pError->dwCode),
           static_cast<unsigned>(pError->ulResult), pError->szMessage);
    Finish(EXIT_NOT_VERIFIED);
  }

  // Shows the items, fills the answers and sends them, all from inside the event.
  void OnVerifyQuestion(const QuestionBlock* pQuestions) override {
    const int nItems = mosri::QuestionItemCount(*pQuestions);
    printf("The server asks for %d security item(s):\n", nItems);
    QuestionBlock answers;
    mosri::BeginAnswers(answers, *pQuestions);
    for (int k = 0; k < nItems; ++k) {
      if (!ShowAndAnswer(k, pQuestions->Question.Items[k], answers.Answer.Items[k])) {
        m_pAuth->Stop();  // abandons the verification; no event follows
        Finish(EXIT_NOT_VERIFIED);
        return;
      }
    }
    if (!m_pAuth->VerifyAnswer(&answers)) {
      printf("The component refused the answers (see the log).\n");
      Finish(EXIT_NOT_VERIFIED);
      return;
    }
    printf("Answers sent.\n");
  }

 private:
  void Finish(int nExit) {
    m_nExit = nExit;
    m_bDone = true;
  }

  // The answer for a key of the answers file, in the ANSI code page.
  bool Answer(const std::string& strKey, std::string& strAnsi) const {
    Answers::const_iterator it = m_answers.find(strKey);
    if (it == m_answers.end()) {
      printf("The answers file has no answer %s.\n", strKey.c_str());
      return false;
    }
    if (!Utf8ToAnsi(it->second, strAnsi)) {
      printf("Answer %s has characters the ANSI code page lacks.\n", strKey.c_str());
      return false;
    }
    return true;
  }

  static bool Fits(bool bStored, const std::string& strKey) {
    if (!bStored) printf("Answer %s does not fit its field.\n", strKey.c_str());
    return bStored;
  }

  // Texts of the question form are in the ANSI code page, printed as they are.
  bool ShowAndAnswer(int k, const QuestionItem& q, AnswerItem& a) const {
    char szItem[8];
    snprintf(szItem, sizeof szItem, "%d", k + 1);
    const std::string strItem = szItem;
    std::string strText;
    switch (q.chMbItemId) {
      case MB_ITEM_QUESTIONS: {
        int nAsked = 0;
        for (int j = 0; j < MB_MAX_QUESTIONS; ++j) {
          if (q.Questions.Entries[j].szQuestion[0] == '\0') continue;
          printf("  [%s] question %d: %s\n", szItem, j + 1, q.Questions.Entries[j].szQuestion);
          const std::string strKey = strItem + "." + static_cast<char>('1' + j);
          if (!Answer(strKey, strText) || !Fits(mosri::SetQuestionAnswer(a, j, strText.c_str()), strKey))
            return false;
          nAsked = j + 1;
        }
        mosri::SetQuestionCount(a, nAsked);
        return true;
      }
      case MB_ITEM_TEXTS:
        for (int j = 0; j < 3; ++j)
          if (q.Texts.szText[j][0] != '\0') printf("  [%s] %s\n", szItem, q.Texts.szText[j]);
        return Answer(strItem, strText) && Fits(mosri::SetAnswerText(a, strText.c_str()), strItem);
      case MB_ITEM_TEXT:
        printf("  [%s] a text\n", szItem);
        return Answer(strItem, strText) && Fits(mosri::SetAnswerText(a, strText.c_str()), strItem);
      case MB_ITEM_CARD:
        if (mosri::IsCoordinateCard(q)) {
          printf("  [%s] matrix card %u x %u: %s, at %s\n", szItem,
                 static_cast<unsigned>(q.Card.Coordinate.chRows),
                 static_cast<unsigned>(q.Card.Coordinate.chColumns), q.Card.Coordinate.szText,
                 q.Card.Coordinate.szCoordinate);
          if (!Answer(strItem, strText) || !Fits(mosri::SetAnswerText(a, strText.c_str()), strItem))
            return false;
        } else {
          printf("  [%s] card data of %u bytes\n", szItem, static_cast<unsigned>(q.Card.Raw.ushDataLen));
        }
        return AnswerCardData(strItem + ".data", a);
      case MB_ITEM_PAIR:
        printf("  [%s] %s %s %u\n", szItem, q.Pair.szText[0], q.Pair.szText[1],
               static_cast<unsigned>(q.Pair.ushNumber));
        return true;  // nothing to answer: the item goes back with its type alone
      default:
        printf("  [%s] an item of type %u, sent back with its type alone\n", szItem,
               static_cast<unsigned>(q.chMbItemId));
        return true;
    }
  }

  // Card data is optional in the answers file.
  bool AnswerCardData(const std::string& strKey, AnswerItem& a) const {
    Answers::const_iterator it = m_answers.find(strKey);
    if (it == m_answers.end()) return true;
    std::vector<unsigned char> data;
    if (!HexToBytes(it->second, data)) {
      printf("Answer %s must be hex digits.\n", strKey.c_str());
      return false;
    }
    return Fits(mosri::SetCardData(a, data.empty() ? NULL : &data[0], data.size()), strKey);
  }

  IAuthAccount* m_pAuth;  // not owned
  const Answers& m_answers;
  std::vector<unsigned char> m_SppKey;
  bool m_bDone = false;
  int m_nExit = EXIT_NOT_VERIFIED;
};

// Initialize, login data, request: the verdict then arrives as an event.
bool Start(IAuthAccount* pAuth, const Login& login) {
  pAuth->SetBusinessCode(kBusinessCode);
  // Null: the TCP client's defaults. The server list is config\OndiSvrs.xml under the root path.
  if (!pAuth->Initialize(NULL)) {
    printf("Initialize failed: no usable server list (see the log).\n");
    return false;
  }
  if (!pAuth->SetLoginInfo(login.dwUin, &login.Key[0], static_cast<int>(login.Key.size()),
                           &login.Signature[0], static_cast<int>(login.Signature.size()))) {
    printf("The login data was refused.\n");
    return false;
  }
  if (!pAuth->VerifyAuthSignature(kBusinessId, kOperationType, kSubOperationType, kAppId, kToUin, kMoney,
                                  NULL, 0)) {
    printf("The request was refused (see the log).\n");
    return false;
  }
  printf("Verifying account %u with the authentication server...\n", static_cast<unsigned>(login.dwUin));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: SampleHost LOGIN_FILE ANSWERS_FILE\n");
    return EXIT_SETUP;
  }
  Login login;
  Answers answers;
  if (!ReadLogin(argv[1], login) || !ReadAnswers(argv[2], answers)) return EXIT_SETUP;

  // The framework library, found as any DLL (the executable's folder first). It stays loaded
  // for the life of the process, and so does the factory it hands out.
  HMODULE hFramework = LoadLibraryA("MosFact.dll");
  PFN_CreateComponent pfnCreate = NULL;
  if (hFramework) {
    pfnCreate = reinterpret_cast<PFN_CreateComponent>(
        reinterpret_cast<void (*)(void)>(GetProcAddress(hFramework, "CreateComponent")));
  }
  ComponentFactory* pFactory =
      pfnCreate ? static_cast<ComponentFactory*>(pfnCreate(MOSRI_ID_FACTORY, 0)) : NULL;
  if (!pFactory) {
    printf("Cannot load MosFact.dll (error %u).\n", static_cast<unsigned>(GetLastError()));
    return EXIT_SETUP;
  }

  // Null registry: Mosri.ini beside the executable, which names AuthAccount.dll.
  IComponent* pComponent = pFactory->CreateInstance(MOSRI_ID_AUTH_ACCOUNT, NULL);
  if (!pComponent) {
    printf("The factory could not create AuthAccount (component 1250): see Mosri.ini.\n");
    return EXIT_SETUP;
  }
  IAuthAccount* pAuth = static_cast<IAuthAccount*>(pComponent);
  Verification verification(pAuth, answers);
  pAuth->Advise(static_cast<IAuthAccountEvents*>(&verification), 0);

  int nExit = EXIT_SETUP;
  if (Start(pAuth, login)) {
    // Exactly one of OnAuthSignature and OnAuthError ends a verification that was sent; a
    // game calls RunEvents(0) once a frame instead of waiting here.
    while (!verification.Done()) pFactory->RunEvents(100);
    nExit = verification.ExitCode();
  }

  pAuth->Unadvise(static_cast<IAuthAccountEvents*>(&verification));
  pFactory->ReleaseInstance(pComponent);
  return nExit;
}
