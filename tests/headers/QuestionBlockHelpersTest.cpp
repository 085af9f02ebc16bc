// The answer setters of QuestionBlockHelpers.h against the request encoder: every answer is
// given to the setter and, written straight into its field, to EncodeRequest (through the test
// factory's cipher); both must come to the expected verdict, so an answer block the helpers
// filled is never refused by the component. Texts are in code page 936 (the ANSI code page of
// both targets' tests).
#include "mosri/QuestionBlockHelpers.h"

#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>

#include "testfactory/TestFactoryLibrary.h"
#include "wire/RequestEncoder.h"

namespace {

const std::string kZhong = "\xD6\xD0";            // 中: 2 bytes in code page 936, 3 in UTF-8
const std::string kChinese = "\xD6\xD0\xCE\xC4";  // 中文: 4 bytes in code page 936, 6 in UTF-8

// Repeats whole characters, not bytes: Times(85, kZhong) is 170 bytes in code page 936 but 255 in
// UTF-8, which is what the limits count.
std::string Times(int n, const std::string& strText) {
  std::string strAll;
  for (int k = 0; k < n; ++k) strAll += strText;
  return strAll;
}

// Lengths are those of the converted text, not of the input: "a" + kZhong + "b" is 4 bytes going
// in and 1 + 3 + 1 = 5 coming out. A text of 1024 letters gives -1, so a caller has to tell that
// result from a length.
TEST(Utf8Length, CountsTheBytesOfTheUtf8Form) {
  const struct {
    const char* lpszName;
    std::string strText;
    int nExpected;
  } kCases[] = {
      {"empty", "", 0},
      {"ASCII", "abc", 3},
      {"two Chinese characters", kChinese, 6},
      {"a character of two UTF-8 bytes (currency sign)", "\xA1\xE8", 2},
      {"mixed", "a" + kZhong + "b", 5},
      {"the longest text the component converts", std::string(1023, 'a'), 1023},
      {"one byte more: not converted", std::string(1024, 'a'), -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.lpszName);
    EXPECT_EQ(c.nExpected, mosri::Utf8Length(c.strText.c_str()));
  }
  // Null counts as an empty text, with 0 and not the -1 of a text too long to convert.
  EXPECT_EQ(0, mosri::Utf8Length(nullptr));
}

class AnswerLimits : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(nullptr, m_factory.Control()) << "test factory not loaded"; }

  // The answer block for one item of that type (a coordinate card of nRows x nColumns).
  static void Answers(QuestionBlock& answers, uint8_t chType, uint8_t chRows, uint8_t chColumns) {
    // The parentheses value-initialise the block, so whatever is not set below starts at zero.
    std::unique_ptr<QuestionBlock> questions(new QuestionBlock());
    questions->Question.chItemCount = 1;
    QuestionItem& item = questions->Question.Items[0];
    item.chMbItemId = chType;
    // Written for every type; the cases that are not cards pass 0 x 0.
    item.Card.Coordinate.chRows = chRows;
    item.Card.Coordinate.chColumns = chColumns;
    mosri::BeginAnswers(answers, *questions);
    // One entry has to be announced, because Set() and AnswerField() both work on entry 0.
    if (chType == MB_ITEM_QUESTIONS) mosri::SetQuestionCount(answers.Answer.Items[0], 1);
  }

  // The field the answer of the item goes into.
  static char* AnswerField(AnswerItem& item, size_t& nSize) {
    // The branches must match those of Set(), or the test would look at a field the setter never
    // wrote. MB_ITEM_TEXT and MB_ITEM_TEXTS share the default, szText.
    switch (item.chMbItemId) {
      case MB_ITEM_QUESTIONS:
        nSize = sizeof item.Questions.Entries[0].szQuestion;
        return item.Questions.Entries[0].szQuestion;
      case MB_ITEM_CARD:
        nSize = sizeof item.Card.Coordinate.szAnswer;
        return item.Card.Coordinate.szAnswer;
      default:
        nSize = sizeof item.szText;
        return item.szText;
    }
  }

  static bool Set(AnswerItem& item, const char* lpszAnswer) {
    return item.chMbItemId == MB_ITEM_QUESTIONS ? mosri::SetQuestionAnswer(item, 0, lpszAnswer)
                                                : mosri::SetAnswerText(item, lpszAnswer);
  }

  // True when the encoder sends the block.
  bool Encodes(const QuestionBlock& answers) {
    std::unique_ptr<AnswerRequest> record(new AnswerRequest());
    RequestHead& head = record->Head;
    head.dwUin = 10001;
    head.ushSignatureLen = 1;
    head.GameSignature[0] = 0x5A;
    strcpy(head.szKeyText, "Hex:000102030405060708090A0B0C0D0E0F");
    head.ushCommand = REQ_ANSWER;
    record->QuestionBlock = answers;
    int nLength = 0;
    return EncodeRequest(&m_context, record.get(), sizeof *record, &nLength) != nullptr;
  }

  mosri_test::TestFactoryLibrary m_factory;
  ReplyContext m_context{};
};

// Each case runs twice on fresh blocks, once through the setter and once past it. For the 2 x 2
// card, kChinese is 4 bytes as stored but 6 in UTF-8 against 4 cells, so both routes must say no;
// with 2 x 3 there are 6 cells and both say yes.
TEST_F(AnswerLimits, TheSettersRefuseWhatTheEncoderRefuses) {
  const struct {
    const char* lpszName;
    uint8_t chType;
    uint8_t chRows, chColumns;
    std::string strAnswer;
    bool bSent;
  } kCases[] = {
      {"2 x 2 card, two Chinese characters (6 bytes in UTF-8)", MB_ITEM_CARD, 2, 2, kChinese, false},
      {"2 x 3 card, two Chinese characters", MB_ITEM_CARD, 2, 3, kChinese, true},
      {"3 x 1 card, one Chinese character (3 bytes)", MB_ITEM_CARD, 3, 1, kZhong, true},
      {"2 x 1 card, one Chinese character", MB_ITEM_CARD, 2, 1, kZhong, false},
      {"2 x 2 card, 4 letters", MB_ITEM_CARD, 2, 2, "abcd", true},
      {"2 x 2 card, 5 letters", MB_ITEM_CARD, 2, 2, "abcde", false},
      {"empty card", MB_ITEM_CARD, 0, 0, "", true},
      {"16 x 16 card, 255 letters", MB_ITEM_CARD, 16, 16, std::string(255, 'a'), true},
      {"16 x 16 card, 256 letters: over any text's 255", MB_ITEM_CARD, 16, 16, std::string(256, 'a'), false},
      {"text, 255 letters", MB_ITEM_TEXT, 0, 0, std::string(255, 'a'), true},
      {"text, 256 letters", MB_ITEM_TEXT, 0, 0, std::string(256, 'a'), false},
      {"text, 85 Chinese characters (255 bytes)", MB_ITEM_TEXT, 0, 0, Times(85, kZhong), true},
      {"text, 86 Chinese characters (258 bytes)", MB_ITEM_TEXT, 0, 0, Times(86, kZhong), false},
      {"texts item, 86 Chinese characters", MB_ITEM_TEXTS, 0, 0, Times(86, kZhong), false},
      {"texts item, empty", MB_ITEM_TEXTS, 0, 0, "", true},
      {"question, 85 Chinese characters", MB_ITEM_QUESTIONS, 0, 0, Times(85, kZhong), true},
      {"question, 86 Chinese characters", MB_ITEM_QUESTIONS, 0, 0, Times(86, kZhong), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.lpszName);
    std::unique_ptr<QuestionBlock> helper(new QuestionBlock());
    Answers(*helper, c.chType, c.chRows, c.chColumns);
    AnswerItem& item = helper->Answer.Items[0];
    // This also leaves the field empty, which is the state a refused answer is compared with
    // below.
    ASSERT_TRUE(Set(item, "")) << "an empty answer is always taken";
    EXPECT_EQ(c.bSent, Set(item, c.strAnswer.c_str()));
    size_t nField = 0;
    const char* lpszStored = AnswerField(item, nField);
    // The stored text stays in code page 936: an accepted answer is compared with the original
    // bytes, not with its UTF-8 form.
    EXPECT_EQ(c.bSent ? c.strAnswer : std::string(), lpszStored) << "a refused answer leaves the field";

    // The second block bypasses the setter, so the encoder meets even the answers the setter
    // turned down.
    std::unique_ptr<QuestionBlock> direct(new QuestionBlock());
    Answers(*direct, c.chType, c.chRows, c.chColumns);
    char* lpszField = AnswerField(direct->Answer.Items[0], nField);
    // Strictly less, as the terminator needs a byte too: the 256-letter answers need a field of at
    // least 257 bytes. Without this check the copy below could run past the field.
    ASSERT_LT(c.strAnswer.size(), nField);
    memcpy(lpszField, c.strAnswer.c_str(), c.strAnswer.size() + 1);
    EXPECT_EQ(c.bSent, Encodes(*direct));
  }
}

}  // namespace
