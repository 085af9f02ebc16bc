#include "tools/authhost/Report.h"

#include <stdio.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "mosri/QuestionBlockHelpers.h"
#include "platform/Win32.h"
#include "tools/authhost/Text.h"

namespace {

// An event longer than this may reach standard output in more than one write.
const size_t kOutputBufferSize = 16384;

std::string Number(unsigned long long n) { return std::to_string(n); }

// The padding keeps codes at eight digits, so 309 prints as 0x00000135; with the prefix and
// terminator that takes 11 of the 16 characters.
std::string Hex32(uint32_t n) {
  char text[16];
  snprintf(text, sizeof text, "0x%08X", n);
  return text;
}

// A fixed text field of the block as UTF-8.
template <size_t N>
std::string Field(const char (&field)[N]) {
  // A text that fills its field may have no terminator, so the scan also stops at N.
  size_t n = 0;
  while (n < N && field[n]) ++n;
  return AnsiToUtf8Text(std::string(field, n));
}

// The same for a person to read: the server's control characters shown as escapes.
template <size_t N>
std::string Shown(const char (&field)[N]) {
  return VisibleText(Field(field));
}

std::string JsonItem(int index, const QuestionItem& q) {
  std::string j = "{\"index\":" + Number(index) + ",\"type\":" + Number(q.chMbItemId);
  switch (q.chMbItemId) {
    case MB_ITEM_QUESTIONS: {
      j += ",\"questions\":[";
      for (int e = 0; e < MB_MAX_QUESTIONS; ++e) {
        if (e) j += ",";
        j += "{\"id\":" + Number(q.Questions.Entries[e].ushQuestionId) +
             ",\"text\":" + JsonQuote(Field(q.Questions.Entries[e].szQuestion)) + "}";
      }
      j += "],\"count\":" + Number(q.Questions.chQuestionCount);
      break;
    }
    case MB_ITEM_TEXTS:
      j += ",\"texts\":[" + JsonQuote(Field(q.Texts.szText[0])) + "," + JsonQuote(Field(q.Texts.szText[1])) +
           "," + JsonQuote(Field(q.Texts.szText[2])) + "]";
      break;
    case MB_ITEM_CARD:
      if (q.Card.chMode == 0) {
        j += ",\"form\":\"coordinate\",\"text\":" + JsonQuote(Field(q.Card.Coordinate.szText)) +
             ",\"rows\":" + Number(q.Card.Coordinate.chRows) +
             ",\"columns\":" + Number(q.Card.Coordinate.chColumns) +
             ",\"coordinate\":" + JsonQuote(Field(q.Card.Coordinate.szCoordinate)) + ",\"data\":\"" +
             HexEncodeText(q.Card.Coordinate.Data, q.Card.Coordinate.ushDataLen) + "\"";
      } else {
        j += ",\"form\":\"raw\",\"mode\":" + Number(q.Card.chMode) + ",\"data\":\"" +
             HexEncodeText(q.Card.Raw.Data, q.Card.Raw.ushDataLen) + "\"";
      }
      break;
    case MB_ITEM_PAIR:
      j += ",\"texts\":[" + JsonQuote(Field(q.Pair.szText[0])) + "," + JsonQuote(Field(q.Pair.szText[1])) +
           "],\"number\":" + Number(q.Pair.ushNumber);
      break;
    default:
      break;
  }
  return j + "}";
}

// Unlike the JSON form, this leaves out empty questions and texts. A question keeps its slot
// number, so slot 3 of item 2 shows as Q3 and matches the key "2.3" in an answers file.
std::string HumanItem(int index, const QuestionItem& q) {
  const std::string head = "  [" + Number(index) + "] ";
  switch (q.chMbItemId) {
    case MB_ITEM_QUESTIONS: {
      std::string s = head + "Security questions";
      for (int e = 0; e < MB_MAX_QUESTIONS; ++e)
        if (q.Questions.Entries[e].szQuestion[0])
          s += "\n      Q" + Number(e + 1) + ": " + Shown(q.Questions.Entries[e].szQuestion);
      return s;
    }
    case MB_ITEM_TEXTS: {
      std::string s = head + "Please answer";
      for (const auto& t : q.Texts.szText)
        if (t[0]) s += "\n      " + Shown(t);
      return s;
    }
    case MB_ITEM_CARD:
      if (q.Card.chMode == 0)
        return head + "Matrix card (" + Number(q.Card.Coordinate.chRows) + " x " +
               Number(q.Card.Coordinate.chColumns) + "): " + Shown(q.Card.Coordinate.szText) +
               "\n      enter the values at " + Shown(q.Card.Coordinate.szCoordinate);
      return head + "Card data (" + Number(q.Card.Raw.ushDataLen) + " bytes)";
    case MB_ITEM_TEXT:
      return head + "Please enter the requested text";
    case MB_ITEM_PAIR:
      return head + Shown(q.Pair.szText[0]) + " / " + Shown(q.Pair.szText[1]) + " (" +
             Number(q.Pair.ushNumber) + ")";
    default:
      return head + "Item of type " + Number(q.chMbItemId) + " (nothing to answer)";
  }
}

}  // namespace

const char* AuthErrorName(uint32_t dwCode) {
  switch (dwCode) {
    case AUTH_ERR_TIMEOUT:
      return "AUTH_ERR_TIMEOUT";
    case AUTH_ERR_CONNECT:
      return "AUTH_ERR_CONNECT";
    case AUTH_ERR_SERVER:
      return "AUTH_ERR_SERVER";
    default:
      return "AUTH_ERR_NONE";
  }
}

HostReport::HostReport(bool json) : m_bJson(json) {
#ifdef _WIN32
  DWORD mode = 0;
  const bool bConsole = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
  if (bConsole) SetConsoleOutputCP(CP_UTF8);
#else
  const bool bConsole = isatty(STDOUT_FILENO) != 0;
#endif
  // The Windows C library writes a character device that is no console (the null device) one
  // byte per WriteFile; a buffer makes each event one write. Line flushes it.
  if (!bConsole) setvbuf(stdout, nullptr, _IOFBF, kOutputBufferSize);
}

void HostReport::Line(const std::string& utf8) {
  fputs(utf8.c_str(), stdout);
  fputc('\n', stdout);
  fflush(stdout);  // every event is a point where a reader waits for it
}

void HostReport::Progress(const std::string& utf8) {
  if (m_bJson) Line("{\"event\":\"progress\",\"text\":" + JsonQuote(utf8) + "}");
  else Line(utf8);
}

void HostReport::Questions(const QuestionBlock& questions) {
  const int count = mosri::QuestionItemCount(questions);
  if (m_bJson) {
    std::string j = "{\"event\":\"question\",\"items\":[";
    for (int k = 0; k < count; ++k) j += (k ? "," : "") + JsonItem(k + 1, questions.Question.Items[k]);
    Line(j + "]}");
    return;
  }
  std::string text =
      "The server asks for " + Number(count) + " security item" + (count == 1 ? "" : "s") + ":";
  for (int k = 0; k < count; ++k) text += "\n" + HumanItem(k + 1, questions.Question.Items[k]);
  Line(text);
}

void HostReport::AnswersSent() {
  if (m_bJson) Line("{\"event\":\"answers_sent\"}");
  else Line("Answers sent.");
}

void HostReport::Signature(const unsigned char* pKey, DWORD nLen) {
  const std::string hex = HexEncodeText(pKey, nLen);
  if (m_bJson) Line("{\"event\":\"signature\",\"length\":" + Number(nLen) + ",\"key\":\"" + hex + "\"}");
  else Line("Verified. Signature key (" + Number(nLen) + " bytes): " + hex);
}

void HostReport::Error(const AuthError& e) {
  std::string message(e.szMessage, strnlen(e.szMessage, sizeof e.szMessage));
  message = AnsiToUtf8Text(message);
  if (m_bJson) {
    Line("{\"event\":\"error\",\"code\":\"" + Hex32(e.dwCode) + "\",\"name\":\"" + AuthErrorName(e.dwCode) +
         "\",\"result\":" + Number(e.ulResult) + ",\"message\":" + JsonQuote(message) + "}");
    return;
  }
  Line(std::string("Not verified: ") + AuthErrorName(e.dwCode) + " (" + Hex32(e.dwCode) + "), result " +
       Number(e.ulResult) + (message.empty() ? "" : ": " + VisibleText(message)));
}

void HostReport::Failure(const std::string& stage, const std::string& utf8) {
  if (m_bJson)
    Line("{\"event\":\"failure\",\"stage\":" + JsonQuote(stage) + ",\"message\":" + JsonQuote(utf8) + "}");
  else fprintf(stderr, "authhost: %s: %s\n", stage.c_str(), utf8.c_str());
}
