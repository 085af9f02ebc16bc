#include "tools/authhost/Answers.h"

#include <stdio.h>

#include <fstream>
#include <vector>

#include "platform/Win32.h"
#include "tools/authhost/InputFile.h"
#include "tools/authhost/Text.h"

bool FileAnswers::Load(const std::string& path, std::string& error) {
  if (!CheckInputFile("answers file", path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the answers file " + path;
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);  // UTF-8 BOM
    const std::string text = Trim(line);
    if (text.empty() || text[0] == '#') continue;
    const size_t eq = text.find('=');
    if (eq == std::string::npos) {
      error = path + ":" + std::to_string(number) + ": expected KEY = answer";
      return false;
    }
    m_mapAnswers[Trim(text.substr(0, eq))] = Trim(text.substr(eq + 1));
  }
  return true;
}

bool FileAnswers::Get(const std::string& key, const std::string&, std::string& answer) {
  auto it = m_mapAnswers.find(key);
  if (it == m_mapAnswers.end()) return false;
  answer = it->second;
  return true;
}

bool TerminalAnswers::Get(const std::string&, const std::string& prompt, std::string& answer) {
  FILE* out = m_bPromptToStderr ? stderr : stdout;
  fprintf(out, "%s: ", VisibleText(prompt).c_str());  // the prompt holds the server's question
  fflush(out);
  char line[2048];
  if (!fgets(line, sizeof line, stdin)) return false;
  answer = Trim(line);
#ifdef _WIN32
  // A Windows console delivers its own code page; treat it as the ANSI text it is.
  DWORD mode = 0;
  if (GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) answer = AnsiToUtf8Text(answer);
#endif
  return true;
}

namespace {

// Asks one answer and stores its ANSI form with the setter; false with a message.
template <class Setter>
bool Ask(AnswerSource& source, const std::string& key, const std::string& prompt, Setter set,
         std::string& error) {
  std::string utf8, ansi;
  if (!source.Get(key, prompt, utf8)) {
    error = "no answer for item " + key;
    return false;
  }
  if (!Utf8ToAnsiText(utf8, ansi)) {
    error = "answer " + key + " has characters the system code page lacks";
    return false;
  }
  if (!set(ansi.c_str())) {
    error = "answer " + key + " does not fit its field";
    return false;
  }
  return true;
}

}  // namespace

bool FillAnswers(const QuestionBlock& questions, AnswerSource& source, QuestionBlock& answers,
                 std::string& error) {
  mosri::BeginAnswers(answers, questions);
  for (int k = 0; k < mosri::QuestionItemCount(questions); ++k) {
    const QuestionItem& q = questions.Question.Items[k];
    AnswerItem& a = answers.Answer.Items[k];
    const std::string item = std::to_string(k + 1);
    switch (q.chMbItemId) {
      case MB_ITEM_QUESTIONS: {
        int asked = 0;
        for (int j = 0; j < MB_MAX_QUESTIONS; ++j) {
          if (q.Questions.Entries[j].szQuestion[0] == '\0') continue;
          const std::string prompt = AnsiToUtf8Text(q.Questions.Entries[j].szQuestion);
          if (!Ask(
                  source, item + "." + std::to_string(j + 1), prompt,
                  [&](const char* t) { return mosri::SetQuestionAnswer(a, j, t); }, error))
            return false;
          asked = j + 1;
        }
        mosri::SetQuestionCount(a, asked);
        break;
      }
      case MB_ITEM_TEXTS:
      case MB_ITEM_TEXT:
        if (!Ask(
                source, item, "Answer to item " + item,
                [&](const char* t) { return mosri::SetAnswerText(a, t); }, error))
          return false;
        break;
      case MB_ITEM_CARD:
        if (q.Card.chMode == 0) {
          const std::string prompt =
              "Matrix card values at " + AnsiToUtf8Text(q.Card.Coordinate.szCoordinate);
          if (!Ask(
                  source, item, prompt, [&](const char* t) { return mosri::SetAnswerText(a, t); }, error))
            return false;
        }
        {
          std::string hex;
          if (source.Get(item + ".data", "Card data of item " + item + " (hex, empty for none)", hex)) {
            std::vector<unsigned char> data;
            if (!HexDecode(hex, data) || !mosri::SetCardData(a, data.data(), data.size())) {
              error = "card data of item " + item + " must be hex digits within the card's room";
              return false;
            }
          }
        }
        break;
      default:
        break;  // nothing to answer: the item goes back with its type alone
    }
  }
  return true;
}
