// The accounts file: the sample loads as documented; every fault names its line.
#include <gtest/gtest.h>

#include <sstream>

#include "server/accounts/Accounts.h"

using namespace authsrv;

namespace {

const char kMinimal[] =
    "[42]\n"
    "login_key = 000102030405060708090A0B0C0D0E0F\n"
    "game_signature = 01\n";

// Parses from memory. The name passed here is what each message starts with, as in "acc.ini:4:".
bool Parse(const std::string& text, AccountTable& table, std::string& error) {
  std::istringstream in(text);
  return ParseAccounts(in, "acc.ini", table, error);
}

}  // namespace

TEST(AccountsFile, SampleLoads) {
  AccountTable table;
  std::string error;
  ASSERT_TRUE(LoadAccounts(SRVTEST_SAMPLES "/accounts.ini", table, error)) << error;
  ASSERT_EQ(table.size(), 8u);
  const Account& a = table.at(10001);
  EXPECT_EQ(a.LoginKey[0], 0x00);
  EXPECT_EQ(a.LoginKey[15], 0xFF);
  EXPECT_EQ(a.ulRefuseResult, 2u);
  ASSERT_EQ(a.Items.size(), 5u);
  EXPECT_EQ(a.Items[0].kind, ItemKind::Questions);
  ASSERT_EQ(a.Items[0].Questions.size(), 3u);
  EXPECT_EQ(a.Items[0].Questions[1].ushQuestionId, 102);
  EXPECT_EQ(a.Items[0].Questions[1].strAnswer, "北京");
  EXPECT_EQ(a.Items[1].kind, ItemKind::Texts);
  EXPECT_EQ(a.Items[1].Texts,
            (std::vector<std::string>{"请输入您绑定的手机号码后四位", "号码：138****6789", ""}));
  EXPECT_EQ(a.Items[2].kind, ItemKind::Card);
  EXPECT_EQ(a.Items[2].strCoordinate, "A1B2C3");
  EXPECT_EQ(a.Items[3].kind, ItemKind::Raw);
  EXPECT_EQ(a.Items[3].AnswerData, (std::vector<uint8_t>{0xA1, 0xB2, 0xC3, 0xD4}));
  EXPECT_EQ(a.Items[4].kind, ItemKind::Text);
  EXPECT_TRUE(table.at(10008).Items.empty());
  EXPECT_EQ(table.at(10007).Items[0].ushNumber, 60);
}

TEST(AccountsFile, ValuesKeepQuotedBlanksAndSkipComments) {
  AccountTable table;
  std::string error;
  // The text opens with the UTF-8 byte order mark, directly before a comment sign. The mark has to
  // be skipped, or the first line would not be recognised as a comment.
  ASSERT_TRUE(Parse("\xEF\xBB\xBF; comment\n# another\n" + std::string(kMinimal) +
                        "success_message = \"  ok  \"\nitem1.type = text\nitem1.answer = 12 34\n",
                    table, error))
      << error;
  // Quotes keep the blanks at both ends; the quotes themselves are not part of the value.
  EXPECT_EQ(table.at(42).strSuccessMessage, "  ok  ");
  // Blanks inside an unquoted value stay as well.
  EXPECT_EQ(table.at(42).Items[0].strAnswer, "12 34");
}

TEST(AccountsFile, ErrorsNameTheLine) {
  struct Case {
    std::string text;
    const char* pszError;
  };
  const std::string k = kMinimal;  // lines 1 to 3
  const Case cases[] = {
      {"login_key = 00\n", "acc.ini:1: key login_key before the first [UIN] section"},
      {"[abc]\n", "acc.ini:1: a section name is a UIN"},
      {"[0]\n", "acc.ini:1: a section name is a UIN"},
      {"[4294967296]\n", "acc.ini:1: a section name is a UIN"},
      {k + "[42]\n", "acc.ini:4: account 42 appears twice"},
      {k + "garbage line\n", "acc.ini:4: expected [UIN] or key = value"},
      {k + "spp_key = 01\nspp_key = 02\n", "acc.ini:5: key spp_key appears twice"},
      {"[42]\ngame_signature = 01\n", "acc.ini:1: section [42] needs login_key"},
      {"[42]\nlogin_key = 0001\ngame_signature = 01\n", "acc.ini:2: login_key has 2 bytes, allowed 16 to 16"},
      {"[42]\nlogin_key = 000102030405060708090A0B0C0D0E0G\n", "acc.ini:2: login_key must be hex digits"},
      {k + "colour = blue\n", "acc.ini:4: unknown key colour"},
      {k + "refuse_result = 1\n", "acc.ini:4: refuse_result must be a number from 2"},
      {k + "success_message = " + std::string(129, 'x') + "\n",
       "acc.ini:4: success_message is 129 bytes of UTF-8, at most 128"},
      {k + "refuse_message = \xC3\x28\n", "acc.ini:4: refuse_message is not UTF-8"},
      {k + "spp_key = " + std::string(514, 'A') + "\n", "acc.ini:4: spp_key has 257 bytes"},
      {k + "item1.type = riddle\n",
       "acc.ini:4: item1.type must be questions, texts, card, raw, text or pair"},
      {k + "item2.type = text\nitem2.answer = 1\n", "acc.ini:4: unknown key item2.type"},
      {k + "item1.type = questions\n", "acc.ini:1: section [42] needs item1.q1.text"},
      {k + "item1.type = questions\nitem1.q1.text = Q\nitem1.q1.answer = A\n",
       "acc.ini:1: section [42] needs item1.q1.id"},
      {k + "item1.type = questions\nitem1.q1.id = 70000\nitem1.q1.text = Q\nitem1.q1.answer = A\n",
       "acc.ini:5: item1.q1.id must be a number from 0 to 65535"},
      {k + "item1.type = questions\nitem1.q1.id = 1\nitem1.q1.text = Q\nitem1.q1.answer = A\nitem1.q3.text = "
           "Q\n",
       "acc.ini:8: unknown key item1.q3.text"},
      {k + "item1.type = texts\nitem1.text1 = " + std::string(256, 'x') + "\n",
       "acc.ini:5: item1.text1 is 256 bytes"},
      {k + "item1.type = card\nitem1.rows = 2\nitem1.columns = 2\nitem1.coordinate = A1B\nitem1.answer = 1\n",
       "acc.ini:7: item1.coordinate must be rows x columns = 4 bytes"},
      {k + "item1.type = card\nitem1.rows = 1\nitem1.columns = 2\nitem1.coordinate = A1\nitem1.answer = "
           "123\n",
       "acc.ini:8: item1.answer must fit the card's 2 bytes"},
      {k + "item1.type = card\nitem1.rows = 0\n", "acc.ini:5: item1.rows must be a number from 1 to 255"},
      {k + "item1.type = raw\nitem1.mode = 0\n", "acc.ini:5: item1.mode must be a number from 1 to 255"},
      {k + "item1.type = raw\nitem1.data = " + std::string(3082, '0') + "\n",
       "acc.ini:5: item1.data has 1541 bytes"},
      {k + "item1.type = text\n", "acc.ini:1: section [42] needs item1.answer"},
      {k + "item1.type = text\nitem1.answer = 1\nitem2.type = text\nitem2.answer = 2\nitem3.type = text\n"
           "item3.answer = 3\nitem4.type = text\nitem4.answer = 4\nitem5.type = text\nitem5.answer = 5\n"
           "item6.type = text\n",
       "acc.ini:14: at most 5 items per account"},
  };
  for (const Case& c : cases) {
    AccountTable table;
    table[1] = Account{};
    std::string error;
    EXPECT_FALSE(Parse(c.text, table, error)) << c.text;
    EXPECT_EQ(error.compare(0, strlen(c.pszError), c.pszError), 0) << c.text << "\n-> " << error;
    EXPECT_EQ(table.size(), 1u) << "a failed parse leaves the table as it was";
  }
}

TEST(AccountsFile, MissingFileIsAnError) {
  AccountTable table;
  std::string error;
  EXPECT_FALSE(LoadAccounts("/nonexistent/accounts.ini", table, error));
  // No line is named here, because the failure comes before any line is read.
  EXPECT_EQ(error, "cannot read the accounts file /nonexistent/accounts.ini");
}
