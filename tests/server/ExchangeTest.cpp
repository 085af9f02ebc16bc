// One request at a time through the exchange: verdicts, refusals, sessions, closing cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "ExchangeFixture.h"

using namespace authsrv;
using namespace srvtest;

namespace {

class ExchangeTest : public ExchangeFixture {};

}  // namespace

TEST_F(ExchangeTest, FullVerificationWithEveryKindOfItem) {
  m_l10001.ushBusinessCode = 7;
  const Reply info = Ask(m_l10001);
  EXPECT_EQ(info.ushBusinessCode, 7);  // echoed
  EXPECT_EQ(info.dwHeaderUin, 10001u);
  EXPECT_EQ(info.ushCommand, 309);
  EXPECT_EQ(info.ulResult, 1u);
  EXPECT_NE(info.ushSourceId, 0xFFFF);
  EXPECT_EQ(info.ushDestinationId, kServerId);
  EXPECT_EQ(info.dwUin, 10001u);
  ASSERT_GE(info.Items.size(), 6u);
  EXPECT_EQ(info.Items[1], 5);  // item count, after the block head
  EXPECT_EQ(info.Items[2], 1);  // the first item asks questions

  const Reply verdict = Answer(m_l10001, info, RightAnswers10001());
  EXPECT_EQ(verdict.ushCommand, 311);
  EXPECT_EQ(verdict.ulResult, 0u);
  EXPECT_EQ(verdict.ushSourceId, info.ushSourceId);
  EXPECT_EQ(verdict.ushDestinationId, info.ushDestinationId);
  EXPECT_EQ(verdict.SppKey, m_accounts.at(10001).SppKey);
  EXPECT_EQ(verdict.strMessage, "密保验证通过");

  // The log tells the story but holds no key, signature, signature key or answer.
  EXPECT_NE(m_strLog.find("request 308 UIN 10001 business code 7"), std::string::npos) << m_strLog;
  EXPECT_NE(m_strLog.find("reply 311 UIN 10001: verified"), std::string::npos) << m_strLog;
  for (const char* secret : {"00112233445566778899", "GAME-SIG", "47414D45", "5350504B", "SPPKEY", "王芳",
                             "482915", "A1B2C3D4", "888888"})
    EXPECT_EQ(m_strLog.find(secret), std::string::npos) << secret;
}

TEST_F(ExchangeTest, AReplyOpensOnlyForTheRequestItAnswers) {
  // Two requests of one account: each reply is sealed with its own request's nonce.
  const Outcome first = Send(m_l10001, Body308(10001));
  const Bytes firstRequest = m_lastRequest;
  const Outcome second = Send(m_l10001, Body308(10001));
  const Bytes secondRequest = m_lastRequest;
  struct Case {
    const char* pszName;
    const Outcome& reply;
    const Bytes& request;
    bool bOpens;
  } cases[] = {
      {"the first for its request", first, firstRequest, true},
      {"the second for its request", second, secondRequest, true},
      {"the first for the second request", first, secondRequest, false},
      {"the second for the first request", second, firstRequest, false},
  };
  for (const Case& c : cases) {
    Reply r;
    EXPECT_EQ(ReadReply(c.reply.Reply, c.request, m_l10001, r), c.bOpens) << c.pszName;
  }
  // Nor does a reply open without associated data, as replies did before they were bound.
  const CipherKey key = DeriveKey(KeyText(m_l10001.LoginKey), "reply");
  EXPECT_FALSE(Open(key, first.Reply.data() + 18, first.Reply.size() - 18).has_value());
}

TEST_F(ExchangeTest, EverySampleAccountVerifiesWithItsAnswers) {
  struct Case {
    uint32_t dwUin;
    const char* pszKey;
    std::vector<Bytes> answers;
  };
  Buf questions, texts, card, raw, text;
  questions.U8(2).U16(7).Short("Rex").U16(9).Short("蓝色");
  texts.Short("314159");
  card.U8(0).U8(2).U8(3).Str("7531").U8(0).U8(0).Short("D4E5F6").Data({0x0C, 0x0D});
  raw.U8(2).Data(Hex("CAFEBABE"));
  text.Short("246810");
  const Case cases[] = {
      {10002, "0F0E0D0C0B0A09080706050403020100", {Item(1, questions.b)}},
      {10003, "10101010101010101010101010101010", {Item(2, texts.b)}},
      {10004, "20202020202020202020202020202020", {Item(3, card.b)}},
      {10005, "30303030303030303030303030303030", {Item(3, raw.b)}},
      {10006, "40404040404040404040404040404040", {Item(4, text.b)}},
      {10007, "50505050505050505050505050505050", {Item(5, {})}},
      {10008, "60606060606060606060606060606060", {}},
  };
  for (const Case& c : cases) {
    const Login login = SampleLogin(c.dwUin, c.pszKey);
    const Reply info = Ask(login);
    EXPECT_EQ(info.ulResult, 1u) << c.dwUin;
    const Reply verdict = Answer(login, info, c.answers);
    EXPECT_EQ(verdict.ulResult, 0u) << c.dwUin << ": " << m_strLog;
    EXPECT_EQ(verdict.SppKey, m_accounts.at(c.dwUin).SppKey) << c.dwUin;
  }
}

TEST_F(ExchangeTest, WrongAnswersAreRefusedNamingTheItem) {
  struct Case {
    const char* pszName;
    std::function<void(std::vector<Bytes>&)> spoil;
    const char* pszWhy;
  };
  auto replace = [](size_t k, uint8_t type, const std::function<void(Buf&)>& fill) {
    return [=](std::vector<Bytes>& a) {
      Buf b;
      fill(b);
      a[k] = Item(type, b.b);
    };
  };
  const Case cases[] = {
      {"a wrong question answer",
       replace(
           0, 1,
           [](Buf& b) { b.U8(3).U16(101).Short("王芳").U16(102).Short("上海").U16(103).Short("李老师"); }),
       "item 1: question 2: wrong answer"},
      {"a wrong question ID",
       replace(
           0, 1,
           [](Buf& b) { b.U8(3).U16(101).Short("王芳").U16(999).Short("北京").U16(103).Short("李老师"); }),
       "item 1: question 2 has ID 999, asked 102"},
      {"too few questions",
       replace(0, 1, [](Buf& b) { b.U8(2).U16(101).Short("王芳").U16(102).Short("北京"); }),
       "item 1: 2 of 3 questions answered"},
      {"a wrong text", replace(1, 2, [](Buf& b) { b.Short("6788"); }), "item 2: wrong answer"},
      {"wrong card values",
       replace(2, 3, [](Buf& b) { b.U8(0).U8(3).U8(2).Str("48291").U8(0).Short("A1B2C3").Data({}); }),
       "item 3: wrong card values"},
      {"another card area",
       replace(2, 3, [](Buf& b) { b.U8(0).U8(3).U8(2).Str("482915").Short("A1B2C4").Data({}); }),
       "item 3: answers another card area"},
      {"card data nobody asked for",
       replace(2, 3, [](Buf& b) { b.U8(0).U8(3).U8(2).Str("482915").Short("A1B2C3").Data({1}); }),
       "item 3: wrong data"},
      {"card in the wrong form", replace(2, 3, [](Buf& b) { b.U8(1).Data({}); }),
       "item 3: card mode 1, asked 0"},
      {"wrong raw data", replace(3, 3, [](Buf& b) { b.U8(1).Data(Hex("A1B2C3D5")); }), "item 4: wrong data"},
      {"a wrong one-time text", replace(4, 4, [](Buf& b) { b.Short("888889"); }), "item 5: wrong answer"},
      {"an item of another type", replace(4, 2, [](Buf& b) { b.Short("888888"); }),
       "item 5: type 2, asked 4"},
      {"an item missing", [](std::vector<Bytes>& a) { a.pop_back(); }, "4 items answered, 5 asked"},
  };
  for (const Case& c : cases) {
    m_clock.AdvanceSeconds(AccountLimits().nFailurePeriodS);  // each case with a fresh failure budget
    const Reply info = Ask(m_l10001);
    std::vector<Bytes> answers = RightAnswers10001();
    c.spoil(answers);
    m_strLog.clear();
    const Reply verdict = Answer(m_l10001, info, answers);
    EXPECT_EQ(verdict.ulResult, 2u) << c.pszName;
    EXPECT_TRUE(verdict.SppKey.empty()) << c.pszName;
    EXPECT_EQ(verdict.strMessage, "密保答案错误，请重新验证") << c.pszName;
    EXPECT_NE(m_strLog.find(c.pszWhy), std::string::npos) << c.pszName << ": " << m_strLog;
  }
}

TEST_F(ExchangeTest, AnswersCountOnlyForAnOpenSessionOfTheirAccount) {
  const Reply info = Ask(m_l10001);
  Reply none = info;
  none.ushSourceId = none.ushDestinationId = 0xFFFF;
  EXPECT_EQ(Answer(m_l10001, none, RightAnswers10001()).ulResult, 2u) << "without a reply 309";
  EXPECT_EQ(Answer(m_l10001, info, RightAnswers10001()).ulResult, 0u);
  std::vector<Bytes> otherAnswers = RightAnswers10001();
  otherAnswers.pop_back();
  EXPECT_EQ(Answer(m_l10001, info, otherAnswers).ulResult, 2u) << "a session is used once";

  const Login other = SampleLogin(10008, "60606060606060606060606060606060");
  const Reply foreign = Ask(other);
  EXPECT_EQ(Answer(m_l10001, foreign, RightAnswers10001()).ulResult, 2u) << "another account's session";
  EXPECT_NE(m_strLog.find("no verification under way for this session"), std::string::npos);
  EXPECT_EQ(Answer(other, foreign, {}).ulResult, 0u) << "still open for its own account";
}

TEST_F(ExchangeTest, AGameSignatureOtherThanTheAccountsIsRefused) {
  Login wrong = m_l10001;
  wrong.GameSignature = {'X'};
  const Reply info = Ask(wrong);
  EXPECT_EQ(info.ushCommand, 309);
  EXPECT_EQ(info.ulResult, 2u);
  EXPECT_EQ(info.ushSourceId, 0xFFFF);
  EXPECT_EQ(info.ushDestinationId, 0xFFFF);
  EXPECT_EQ(info.strMessage, "密保答案错误，请重新验证");
  EXPECT_TRUE(info.Items.empty());

  const Reply open = Ask(m_l10001);
  EXPECT_EQ(Answer(wrong, open, RightAnswers10001()).ulResult, 2u);
  EXPECT_NE(m_strLog.find("game signature not accepted"), std::string::npos);
}

TEST_F(ExchangeTest, RequestsNoReplyCouldAnswerCloseTheConnection) {
  struct Case {
    const char* pszName;
    std::function<Bytes()> packet;
    const char* pszLog;
  };
  const Login l = m_l10001;
  const Case cases[] = {
      {"unknown UIN",
       [l] {
         Login u = l;
         u.dwUin = 999;
         return Packet(u, Body308(999));
       },
       "unknown UIN 999, closing"},
      {"wrong login key",
       [l] {
         Login w = l;
         w.LoginKey[0] ^= 1;
         return Packet(w, Body308(10001));
       },
       "cannot decipher the request of UIN 10001 (wrong login key or changed bytes), closing"},
      {"changed ciphertext",
       [l] {
         Bytes p = Packet(l, Body308(10001));
         p[p.size() - 20] ^= 1;
         return p;
       },
       "cannot decipher"},
      {"malformed frame",
       [l] {
         Bytes p = Packet(l, Body308(10001));
         p[4] = 0;
         return p;
       },
       "malformed request (unexpected header byte 4 0), closing"},
      {"malformed body",
       [l] {
         return Packet(l, Bytes{1, 2, 3});
       },
       "malformed body from UIN 10001"},
      {"body UIN differs", [l] { return Packet(l, Body308(10002)); },
       "body UIN 10002 differs from header UIN 10001, closing"},
  };
  for (const Case& c : cases) {
    m_strLog.clear();
    const Outcome out = m_exchange.Handle(c.packet());
    for (const std::string& line : out.lstLog) m_strLog += line + "\n";
    EXPECT_TRUE(out.bClose) << c.pszName;
    EXPECT_TRUE(out.Reply.empty()) << c.pszName;
    EXPECT_NE(m_strLog.find(c.pszLog), std::string::npos) << c.pszName << ": " << m_strLog;
  }
}

TEST_F(ExchangeTest, RefuseFaultRefusesAndOtherFaultsTravelWithTheReply) {
  std::string error;
  FaultRule refuse, tamper;
  ASSERT_TRUE(ParseFaultRule("refuse@308x1", refuse, error));
  ASSERT_TRUE(ParseFaultRule("tamper@310", tamper, error));
  ASSERT_TRUE(m_faults.Add(refuse, error));
  ASSERT_TRUE(m_faults.Add(tamper, error));

  Outcome first = Send(m_l10001, Body308(10001));
  EXPECT_EQ(first.fault.mode, FaultMode::None) << "refusal is built in, nothing left to spoil";
  EXPECT_EQ(Expect(first, m_l10001).ulResult, 2u);
  EXPECT_NE(m_strLog.find("fault refuse@308"), std::string::npos);

  const Reply info = Ask(m_l10001);  // the count is used up
  EXPECT_EQ(info.ulResult, 1u);
  const Outcome verdict =
      Send(m_l10001, Body310(10001, info.ushSourceId, info.ushDestinationId, RightAnswers10001()));
  EXPECT_EQ(verdict.ushCommand, 310);
  EXPECT_EQ(verdict.fault.mode, FaultMode::Tamper);
  EXPECT_EQ(Expect(verdict, m_l10001).ulResult, 0u);  // the exchange itself builds the real reply
}

TEST(SessionIds, EachDrawnIdIsOneTo0xFFFEAndTheyDiffer) {
  // Drawn many at once: every one must be mapped into range, not only the first.
  std::vector<uint16_t> ids(4096);
  Exchange::RandomSessionIds(ids.data(), ids.size());
  for (uint16_t id : ids) {
    EXPECT_GE(id, 1);
    EXPECT_LE(id, 0xFFFE);
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_GT(std::unique(ids.begin(), ids.end()) - ids.begin(), 3500) << "4,096 draws among 65,534";
}
