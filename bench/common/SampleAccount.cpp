#include "bench/common/SampleAccount.h"

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "mosri/QuestionBlockHelpers.h"
#include "platform/Win32.h"
#include "server/codec/Crypto.h"

namespace bench {

std::string SamplePath(const char* lpszName) {
  return std::string(MOSRI_BENCH_SOURCE_DIR) + "/samples/" + lpszName;
}

const authsrv::Account& SampleAccount() {
  static const authsrv::Account account = [] {
    authsrv::AccountTable table;
    std::string error;
    // A file that loads but lacks the account is refused too, so the at() below cannot throw.
    if (!authsrv::LoadAccounts(SamplePath("accounts.ini"), table, error) || !table.count(kSampleUin)) {
      fprintf(stderr, "bench: cannot read account %u: %s\n", unsigned(kSampleUin), error.c_str());
      exit(2);
    }
    return table.at(kSampleUin);
  }();
  return account;
}

std::string SampleKeyText() { return authsrv::KeyText(SampleAccount().LoginKey); }

authsrv::Account SampleAccountCopy(int nIndex) {
  authsrv::Account copy = SampleAccount();
  copy.dwUin = kCopyUinBase + uint32_t(nIndex);
  for (int k = 0; k < 4; ++k) copy.LoginKey[12 + size_t(k)] = uint8_t(uint32_t(nIndex) >> (24 - 8 * k));
  return copy;
}

void WriteSampleAccountCopies(const std::string& strPath, int nCount, int nEvery, int nFirst) {
  // The sample's section as the file has it, but for its login key.
  std::ifstream in(SamplePath("accounts.ini"));
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string text = whole.str();
  const std::string head = "[" + std::to_string(kSampleUin) + "]\n";
  const size_t nBegin = text.find(head);
  if (nBegin == std::string::npos) {
    fprintf(stderr, "bench: no section %s in the sample accounts\n", head.c_str());
    exit(2);
  }
  std::istringstream lines(
      text.substr(nBegin + head.size(), text.find("\n[", nBegin) - nBegin - head.size()));
  std::string body, line;
  while (std::getline(lines, line))
    if (line.rfind("login_key", 0) != 0) body += line + "\n";
  std::ofstream out(strPath);
  for (int i = nFirst; i < nCount; i += nEvery) {
    const authsrv::Account copy = SampleAccountCopy(i);
    out << "[" << copy.dwUin << "]\nlogin_key = " << authsrv::KeyText(copy.LoginKey).substr(4) << "\n"
        << body << "\n";
  }
  if (!out) {
    fprintf(stderr, "bench: cannot write %s\n", strPath.c_str());
    exit(2);
  }
}

std::string ToAnsi(const std::string& strUtf8) {
  if (strUtf8.empty()) return strUtf8;
  std::vector<WCHAR> wide(strUtf8.size() + 1);
  const int nWide =
      MultiByteToWideChar(CP_UTF8, 0, strUtf8.data(), int(strUtf8.size()), wide.data(), int(wide.size()));
  std::vector<char> ansi(4 * strUtf8.size() + 4);
  const int nAnsi = nWide > 0 ? WideCharToMultiByte(CP_ACP, 0, wide.data(), nWide, ansi.data(),
                                                    int(ansi.size()), nullptr, nullptr)
                              : 0;
  return std::string(ansi.data(), nAnsi > 0 ? size_t(nAnsi) : 0);
}

bool FillSampleAnswers(const QuestionBlock& questions, QuestionBlock& answers) {
  const auto& items = SampleAccount().Items;
  // Checked before the answers are touched; the loop below pairs items by index.
  if (mosri::QuestionItemCount(questions) != int(items.size())) return false;
  mosri::BeginAnswers(answers, questions);
  // The &= does not short-circuit, so one refused value makes the result false while the remaining
  // items are still filled.
  bool bFilled = true;
  for (size_t k = 0; k < items.size(); ++k) {
    const authsrv::SecurityItem& item = items[k];
    AnswerItem& answer = answers.Answer.Items[k];
    switch (item.kind) {
      case authsrv::ItemKind::Questions:
        for (size_t j = 0; j < item.Questions.size(); ++j)
          bFilled &= mosri::SetQuestionAnswer(answer, int(j), ToAnsi(item.Questions[j].strAnswer).c_str());
        bFilled &= mosri::SetQuestionCount(answer, int(item.Questions.size()));
        break;
      case authsrv::ItemKind::Texts:
      case authsrv::ItemKind::Text:
        bFilled &= mosri::SetAnswerText(answer, ToAnsi(item.strAnswer).c_str());
        break;
      case authsrv::ItemKind::Card:
        bFilled &= mosri::SetAnswerText(answer, ToAnsi(item.strAnswer).c_str());
        bFilled &= mosri::SetCardData(answer, item.AnswerData.data(), item.AnswerData.size());
        break;
      case authsrv::ItemKind::Raw:
        bFilled &= mosri::SetCardData(answer, item.AnswerData.data(), item.AnswerData.size());
        break;
      case authsrv::ItemKind::Pair:
        break;  // shown only; nothing to answer
    }
  }
  return bFilled;
}

}  // namespace bench
