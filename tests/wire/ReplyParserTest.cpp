// Replies 309 and 311 through the test factory's identity cipher: the body is sent in clear.
#include "wire/ReplyParser.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "WireTestKit.h"
#include "mosri/Factory.h"
#include "support/DebugCapture.h"
#include "testfactory/TestFactoryLibrary.h"

using namespace wiretest;

namespace {

// Replies carry their texts in UTF-8 and the records hold them in code page 936, so tests send
// this constant and expect the next one. The 6 bytes sent become 4 in the record.
const std::string kUtf8Safety = "\xE5\xAE\x89\xE5\x85\xA8";  // "安全"
const std::string kAnsiSafety = "\xB0\xB2\xC8\xAB";          // the same in code page 936

// Items of reply 309, written from the table: type, the byte after it, 2 uninterpreted bytes.
ByteWriter Item(unsigned nType) {
  ByteWriter w;
  w.U8(nType).U8(0xE0 + nType).U16(0xCCCC);
  return w;
}

// Writes three entries whatever nCount says, because the parser reads three and only then the
// count byte. nCount can therefore disagree with the entries without making the item malformed.
Bytes QuestionsItem(unsigned nCount) {
  ByteWriter w = Item(1);
  w.U16(0x0101).Text8(kUtf8Safety).U16(0x0202).Text8("pet?").U16(0x0303).Text8("");
  return w.U8(nCount).Get();
}

// Mode 0 of a type-3 item. strCoordinate goes out without a length of its own, so it must hold
// exactly nRows * nColumns characters, as "A1B2C3" does for 2 and 3; otherwise the data length
// after it is read from the wrong place.
Bytes CoordinateItem(const std::string& strText, unsigned nRows, unsigned nColumns,
                     const std::string& strCoordinate, const Bytes& data) {
  ByteWriter w = Item(3);
  w.U8(0).Text16(strText).U8(nRows).U8(nColumns).Raw(strCoordinate);
  return w.U16(unsigned(data.size())).Raw(data).Get();
}

// Mode 9 of a type-3 item: the data length follows the mode byte directly, with no text or grid
// before it.
Bytes RawItem(const Bytes& data) {
  ByteWriter w = Item(3);
  return w.U8(9).U16(unsigned(data.size())).Raw(data).Get();
}

// Reply 309 with ulResult 1: the message, chBlockHead, chItemCount and the items as given.
Bytes Reply309(const std::string& strMessage, unsigned nCount, const std::vector<Bytes>& items) {
  // The result must be 1 here: with 0 or 2 the parser expects no question block after the message.
  // nCount is written as given and not taken from items, so a test can announce more items than
  // are read.
  ByteWriter body = ReplyBody(309, 0x1234, 0x5678, 10001, 1);
  body.Text16(strMessage).U8(0x42).U8(nCount);
  for (const Bytes& item : items) body.Raw(item);
  return ReplyBlock(7, body.Get());
}

// The marker bytes 0xA5 and 0x5A differ so that a mix-up of the two single-byte fields shows. The
// key is sent whatever ulResult is; whether it reaches the record is up to the parser.
Bytes Reply311(uint32_t ulResult, const Bytes& key, const std::string& strMessage) {
  ByteWriter body = ReplyBody(311, 0x1234, 0x5678, 10001, ulResult);
  body.U8(0xA5).U16(unsigned(key.size())).Raw(key).Text16(strMessage).U8(0x5A);
  return ReplyBlock(7, body.Get());
}

Bytes Sequence(int nFirst, int nCount) {
  Bytes bytes;
  for (int i = 0; i < nCount; ++i) bytes.push_back(static_cast<unsigned char>(nFirst + i));
  return bytes;
}

// One item of each type from 1 to 5, with type 3 in both of its modes and type 4, which has no
// content, left out. That makes five items, so callers pass 5 as the count.
const std::vector<Bytes>& EveryItemType() {
  static const std::vector<Bytes> items = {
      QuestionsItem(2),
      Item(2).Text8("first").Text8("").Text8(kUtf8Safety).Get(),
      CoordinateItem("card", 2, 3, "A1B2C3", {0xD1, 0xD2}),
      RawItem(Sequence(1, 5)),
      Item(5).Text8("left").Text8("right").U16(0xBEEF).Get(),
  };
  return items;
}

bool AllZero(const void* p, size_t n) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

class ReplyParser : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(nullptr, m_factory.Control()) << "test factory not loaded"; }

  // Parses a copy of exactly the block's bytes, so a read past its end is a sanitizer finding.
  int Parse(const Bytes& block) {
    std::unique_ptr<unsigned char[]> pCopy(new unsigned char[block.size() + (block.empty() ? 1 : 0)]);
    if (!block.empty()) memcpy(pCopy.get(), block.data(), block.size());
    return ParseReply(kKeyText, pCopy.get(), int(block.size()), &m_sink);
  }

  bool CipherCreated() { return !TestFactoryJournal(m_factory.Control(), {"CreateInstance(1054"}).empty(); }

  mosri_test::TestFactoryLibrary m_factory;
  RecordingSink m_sink;
};

TEST_F(ReplyParser, Reply309WithEveryItemType) {
  const Bytes block = Reply309(kUtf8Safety, 5, EveryItemType());
  m_factory->SetLogFlags(MOSRI_LOG_TRACE, 0);
  mosri_test::DebugCapture capture;
  EXPECT_EQ(int(block.size()), Parse(block));
  ASSERT_EQ(1u, m_sink.infos.size());
  ASSERT_EQ(0u, m_sink.results.size());
  const VerifyInfo& info = *m_sink.infos[0];
  EXPECT_EQ(7, info.ushBusinessCode);
  EXPECT_EQ(0x1234, info.ushSourceId);
  EXPECT_EQ(0x5678, info.ushDestinationId);
  EXPECT_EQ(10001u, info.dwUin);
  EXPECT_EQ(1u, info.ulResult);
  EXPECT_EQ(kAnsiSafety, info.Message);

  const QuestionForm& form = info.QuestionBlock.Question;
  EXPECT_EQ(0x42, form.chBlockHead);
  EXPECT_EQ(5, form.chItemCount);
  const QuestionItem& questions = form.Items[0];
  EXPECT_EQ(1, questions.chMbItemId);
  EXPECT_EQ(0xE1, questions.chItemExtra);
  EXPECT_EQ(2, questions.Questions.chQuestionCount);
  EXPECT_EQ(0x0101u, unsigned(questions.Questions.Entries[0].ushQuestionId));
  EXPECT_EQ(kAnsiSafety, questions.Questions.Entries[0].szQuestion);
  EXPECT_EQ(0x0202u, unsigned(questions.Questions.Entries[1].ushQuestionId));
  EXPECT_STREQ("pet?", questions.Questions.Entries[1].szQuestion);
  EXPECT_EQ(0x0303u, unsigned(questions.Questions.Entries[2].ushQuestionId));
  EXPECT_STREQ("", questions.Questions.Entries[2].szQuestion);

  const QuestionItem& texts = form.Items[1];
  EXPECT_EQ(2, texts.chMbItemId);
  EXPECT_STREQ("first", texts.Texts.szText[0]);
  EXPECT_STREQ("", texts.Texts.szText[1]);
  EXPECT_EQ(kAnsiSafety, texts.Texts.szText[2]);

  const QuestionItem& card = form.Items[2];
  EXPECT_EQ(3, card.chMbItemId);
  EXPECT_EQ(0, card.Card.chMode);
  EXPECT_STREQ("card", card.Card.Coordinate.szText);
  EXPECT_EQ(2, card.Card.Coordinate.chRows);
  EXPECT_EQ(3, card.Card.Coordinate.chColumns);
  EXPECT_STREQ("A1B2C3", card.Card.Coordinate.szCoordinate);
  EXPECT_EQ(2u, unsigned(card.Card.Coordinate.ushDataLen));
  EXPECT_EQ(0xD1, card.Card.Coordinate.Data[0]);
  EXPECT_EQ(0xD2, card.Card.Coordinate.Data[1]);

  const QuestionItem& raw = form.Items[3];
  EXPECT_EQ(9, raw.Card.chMode);
  EXPECT_EQ(5u, unsigned(raw.Card.Raw.ushDataLen));
  EXPECT_EQ(Sequence(1, 5), Bytes(raw.Card.Raw.Data, raw.Card.Raw.Data + 5));

  const QuestionItem& pair = form.Items[4];
  EXPECT_EQ(5, pair.chMbItemId);
  EXPECT_STREQ("left", pair.Pair.szText[0]);
  EXPECT_STREQ("right", pair.Pair.szText[1]);
  EXPECT_EQ(0xBEEFu, unsigned(pair.Pair.ushNumber));

  // The Trace lines (M0) and the lines written straight to the debugger output, in order.
  EXPECT_EQ(CodecTrace("SourceId = 4660, DestID = 22136\n") + "UIN: 10001" +
                "~~~~~~~~AuthAccount, Message = \n" + kAnsiSafety + "\n" + "~~~~~~~~VerifyQuestion : " +
                kAnsiSafety + ", ID = 257, Len = 6\n" + "~~~~~~~~VerifyQuestion : pet?, ID = 514, Len = 4\n" +
                "~~~~~~~~VerifyQuestion : , ID = 771, Len = 0\n" + CodecTrace("Coordinate : A1B2C3\n"),
            capture.Text());
  EXPECT_EQ(2u, TestFactoryJournal(m_factory.Control(), {"RegisterLog(,0)"}).size())
      << "a binding of its own for each Trace line";

  const std::string strKey = kKeyText;
  const std::string strSize = std::to_string(block.size() - 18);
  EXPECT_EQ((std::vector<std::string>{
                "CreateInstance(1054,(null))", "GetOutputSize(1054," + strSize + "," + strKey + ")",
                "Transform(1054," + strSize + "," + strSize + "," + strKey + ")", "ReleaseInstance(1054)"}),
            TestFactoryJournal(m_factory.Control(),
                               {"CreateInstance", "GetOutputSize", "Transform", "ReleaseInstance"}));
}

TEST_F(ReplyParser, Reply309WithoutQuestions) {
  for (uint32_t ulResult : {0u, 2u}) {
    RecordingSink sink;
    // The body ends right after the message. If the parser looked for a question block with these
    // results, it would run out of bytes and return 0.
    const Bytes block = ReplyBlock(7, ReplyBody(309, 1, 2, 3, ulResult).Text16("x").Get());
    EXPECT_EQ(int(block.size()), ParseReply(kKeyText, block.data(), int(block.size()), &sink));
    ASSERT_EQ(1u, sink.infos.size()) << ulResult;
    EXPECT_EQ(ulResult, sink.infos[0]->ulResult);
    EXPECT_STREQ("x", sink.infos[0]->Message);
    EXPECT_TRUE(AllZero(&sink.infos[0]->QuestionBlock, sizeof(QuestionBlock))) << ulResult;
  }
}

// At most five items are read whatever the count says; types without content take their
// four leading bytes only; a type-1 item always takes three entries and its count byte.
TEST_F(ReplyParser, ItemCountsAndContentlessTypes) {
  const Bytes block = Reply309("", 7,
                               {Item(4).Get(), Item(6).Get(), QuestionsItem(9), Item(0).Get(),
                                Item(2).Text8("a").Text8("b").Text8("c").Get(), Item(2).Get(),
                                Item(2).Get()});  // items 6 and 7: never read
  EXPECT_EQ(int(block.size()), Parse(block));
  ASSERT_EQ(1u, m_sink.infos.size());
  const QuestionForm& form = m_sink.infos[0]->QuestionBlock.Question;
  EXPECT_EQ(7, form.chItemCount);
  EXPECT_EQ(4, form.Items[0].chMbItemId);
  EXPECT_EQ(0xE4, form.Items[0].chItemExtra);
  EXPECT_TRUE(AllZero(form.Items[0].Content, sizeof form.Items[0].Content));
  EXPECT_EQ(6, form.Items[1].chMbItemId);
  EXPECT_EQ(9, form.Items[2].Questions.chQuestionCount);
  EXPECT_EQ(0x0303u, unsigned(form.Items[2].Questions.Entries[2].ushQuestionId));
  EXPECT_EQ(0, form.Items[3].chMbItemId);
  EXPECT_STREQ("c", form.Items[4].Texts.szText[2]);
}

TEST_F(ReplyParser, Reply311) {
  const Bytes key = Sequence(0x30, 16);
  for (uint32_t ulResult : {0u, 5u}) {
    RecordingSink sink;
    const Bytes block = Reply311(ulResult, key, kUtf8Safety);
    EXPECT_EQ(int(block.size()), ParseReply(kKeyText, block.data(), int(block.size()), &sink));
    ASSERT_EQ(1u, sink.results.size()) << ulResult;
    ASSERT_EQ(0u, sink.infos.size());
    const VerifyResult& result = *sink.results[0];
    EXPECT_EQ(7, result.ushBusinessCode);
    EXPECT_EQ(0x1234, result.ushSourceId);
    EXPECT_EQ(0x5678, result.ushDestinationId);
    EXPECT_EQ(10001u, result.dwUin);
    EXPECT_EQ(ulResult, result.ulResult);
    EXPECT_EQ(0xA5, result.chAfterResult);
    EXPECT_EQ(0x5A, result.chAfterMessage);
    EXPECT_EQ(16, result.ushSppKeyLen);
    // The key only when verified; its length either way.
    Bytes expectedKey(256);
    if (ulResult == 0) std::copy(key.begin(), key.end(), expectedKey.begin());
    // Compares all 256 bytes, so it also proves that the field is zero behind a 16-byte key and
    // zero throughout when the result is 5.
    EXPECT_EQ(expectedKey, Bytes(result.SppKey, result.SppKey + 256)) << ulResult;
    EXPECT_EQ(kAnsiSafety, result.Message);
  }
}

// Every prefix of a valid reply, with the header length left as sent or made to agree with
// the cut: never a delivery, never a read past the block.
TEST_F(ReplyParser, TruncatedAtEveryLengthDeliversNothing) {
  const std::vector<Bytes> replies = {
      Reply309(kUtf8Safety, 5, EveryItemType()),
      ReplyBlock(7, ReplyBody(309, 1, 2, 3, 0).Text16("x").Get()),
      Reply311(0, Sequence(1, 16), "done"),
  };
  for (const Bytes& reply : replies) {
    for (size_t nCut = 0; nCut < reply.size(); ++nCut) {
      Bytes block(reply.begin(), reply.begin() + nCut);
      EXPECT_EQ(0, Parse(block)) << "as sent, cut at " << nCut;
      if (nCut >= 2) {
        block[0] = static_cast<unsigned char>(nCut >> 8);
        block[1] = static_cast<unsigned char>(nCut);
        // A header without any body is consumed: the cipher gives no output.
        EXPECT_EQ(nCut == 18 ? 18 : 0, Parse(block)) << "length agrees, cut at " << nCut;
      }
    }
  }
  EXPECT_EQ(0, m_sink.Deliveries());
}

TEST_F(ReplyParser, MalformedBodiesDeliverNothing) {
  struct Case {
    const char* lpszName;
    Bytes block;
  };
  const Case cases[] = {
      {"signature key of 257 bytes", Reply311(0, Bytes(257, 1), "")},
      {"signature key of 257 bytes, refused", Reply311(1, Bytes(257, 1), "")},
      {"coordinate data of 1019 bytes", Reply309("", 1, {CoordinateItem("", 0, 0, "", Bytes(1019))})},
      {"raw data of 1541 bytes", Reply309("", 1, {RawItem(Bytes(1541))})},
      {"reply 311 without its last byte",
       ReplyBlock(7, ReplyBody(311, 1, 2, 3, 0).U8(0).U16(0).Text16("m").Get())},
  };
  for (const Case& c : cases) EXPECT_EQ(0, Parse(c.block)) << c.lpszName;
  EXPECT_EQ(0, m_sink.Deliveries());

  // The limits themselves are accepted.
  EXPECT_NE(0, Parse(Reply311(0, Bytes(256, 1), "")));
  EXPECT_NE(0, Parse(Reply309("", 1, {CoordinateItem("", 0, 0, "", Bytes(1018))})));
  EXPECT_NE(0, Parse(Reply309("", 1, {RawItem(Bytes(1540))})));
  EXPECT_EQ(3, m_sink.Deliveries());
}

TEST_F(ReplyParser, HeaderChecksComeBeforeTheCipher) {
  const Bytes reply = Reply311(0, Sequence(1, 16), "done");
  Bytes longer = reply;
  longer[1] = static_cast<unsigned char>(longer[1] + 1);  // L one past the block
  Bytes zeroLength = reply;                               // a length below its own two bytes
  zeroLength[0] = zeroLength[1] = 0;
  Bytes oneLength = zeroLength;
  oneLength[1] = 1;
  const Bytes cases[] = {{}, {0x00}, longer, Bytes(reply.begin(), reply.begin() + 17), zeroLength, oneLength};
  for (const Bytes& block : cases) EXPECT_EQ(0, Parse(block)) << block.size();
  EXPECT_EQ(0, ParseReply(kKeyText, nullptr, 40, &m_sink));
  EXPECT_FALSE(CipherCreated());
  EXPECT_EQ(0, m_sink.Deliveries());
}

TEST_F(ReplyParser, BlockTheCipherCannotOpen) {
  const Bytes reply = Reply311(0, Sequence(1, 16), "done");
  m_factory->SetCipherOutputSize(MOSRI_ID_REPLY_CIPHER, 0);
  EXPECT_EQ(int(reply.size()), Parse(reply)) << "consumed without delivery";
  m_factory->Reset();
  m_factory->RefuseComponent(MOSRI_ID_REPLY_CIPHER, 1);
  EXPECT_EQ(0, Parse(reply)) << "no cipher: malformed";
  EXPECT_EQ(0, m_sink.Deliveries());
}

// The body runs to the end of the block, past a shorter header length.
TEST_F(ReplyParser, ExtraBytesAfterTheHeaderLength) {
  ByteWriter body = ReplyBody(311, 1, 2, 3, 0);
  body.U8(0).U16(2).U8('k').U8('y').Text16("m").U8(0x5A);
  Bytes block = ReplyBlock(7, body.Get(), 20);
  EXPECT_EQ(20, Parse(block));
  ASSERT_EQ(1u, m_sink.results.size());
  EXPECT_EQ(0x5A, m_sink.results[0]->chAfterMessage);
  EXPECT_EQ('y', m_sink.results[0]->SppKey[1]);
}

TEST_F(ReplyParser, TextsTooLongForTheirFieldsAreLeftEmpty) {
  const std::string s129(129, 'm');
  const std::string s260(260, 'c');
  mosri_test::DebugCapture capture;
  const Bytes block = Reply309(
      s129, 2,
      {CoordinateItem(s260, 13, 20, s260, {0xD1}), CoordinateItem("ok", 7, 37, std::string(259, 'c'), {})});
  EXPECT_EQ(int(block.size()), Parse(block));
  ASSERT_EQ(1u, m_sink.infos.size());
  const VerifyInfo& info = *m_sink.infos[0];
  EXPECT_STREQ("", info.Message);
  EXPECT_TRUE(capture.Contains("~~~~~~~~AuthAccount, Message = \n\n"));
  const auto& tooLong = info.QuestionBlock.Question.Items[0].Card.Coordinate;
  EXPECT_STREQ("", tooLong.szText);
  EXPECT_STREQ("", tooLong.szCoordinate);
  EXPECT_EQ(1u, unsigned(tooLong.ushDataLen)) << "the parse goes on";
  const auto& fits = info.QuestionBlock.Question.Items[1].Card.Coordinate;
  EXPECT_STREQ("ok", fits.szText);
  EXPECT_EQ(std::string(259, 'c'), fits.szCoordinate);
}

TEST_F(ReplyParser, OtherCommandsAreConsumedWithoutDelivery) {
  mosri_test::DebugCapture capture;
  for (unsigned nCommand : {0u, 308u, 310u, 312u, 0xFFFFu}) {
    const Bytes block = ReplyBlock(7, ReplyBody(nCommand, 1, 2, 3, 0).Text16("msg").Get());
    EXPECT_EQ(int(block.size()), Parse(block)) << nCommand;
    // Without its message it is malformed.
    EXPECT_EQ(0, Parse(ReplyBlock(7, ReplyBody(nCommand, 1, 2, 3, 0).U16(4).Raw("msg").Get()))) << nCommand;
  }
  EXPECT_EQ(0, m_sink.Deliveries());
  EXPECT_TRUE(capture.Contains("~~~~~~~~AuthAccount, Message = \nmsg\n"));
}

// The server's texts reach the debugger output and the Trace lines with their control
// characters escaped, so they cannot end a line or steer a terminal; the records keep the
// bytes as received. Code page 936 text passes unchanged.
TEST_F(ReplyParser, ServerTextsAreEscapedInLinesAndKeptInRecords) {
  const std::string strMessage = "ok\n[T1][M1250][Trace]forged\r\x1b[2J" + kUtf8Safety;
  const std::string strQuestion = "pet?\x07\x7f\x01";
  const std::string strCoordinate = "A1\nB2";
  ByteWriter questions = Item(1);
  questions.U16(1).Text8(strQuestion).U16(2).Text8("").U16(3).Text8("").U8(1);
  const Bytes block =
      Reply309(strMessage, 2, {questions.Get(), CoordinateItem("t", 1, 5, strCoordinate, {})});
  m_factory->SetLogFlags(MOSRI_LOG_TRACE, 0);
  mosri_test::DebugCapture capture;
  EXPECT_EQ(int(block.size()), Parse(block));
  ASSERT_EQ(1u, m_sink.infos.size());
  const VerifyInfo& info = *m_sink.infos[0];
  EXPECT_EQ("ok\n[T1][M1250][Trace]forged\r\x1b[2J" + kAnsiSafety, info.Message);
  EXPECT_EQ(strQuestion, info.QuestionBlock.Question.Items[0].Questions.Entries[0].szQuestion);
  EXPECT_EQ(strCoordinate, info.QuestionBlock.Question.Items[1].Card.Coordinate.szCoordinate);

  EXPECT_TRUE(capture.Contains("~~~~~~~~AuthAccount, Message = \nok\\n[T1][M1250][Trace]forged\\r\\x1b[2J" +
                               kAnsiSafety + "\n"));
  EXPECT_TRUE(capture.Contains("~~~~~~~~VerifyQuestion : pet?\\x07\\x7f\\x01, ID = 1, Len = 7\n"));
  EXPECT_TRUE(capture.Contains(CodecTrace("Coordinate : A1\\nB2\n")));
  EXPECT_FALSE(capture.Contains("\x1b")) << capture.Text();
}

// The question line is formatted into 260 bytes: a long question cuts it at 259 characters.
TEST_F(ReplyParser, LongQuestionLineIsCut) {
  const std::string strQuestion(255, 'q');
  ByteWriter item = Item(1);
  item.U16(1).Text8(strQuestion).U16(2).Text8("").U16(3).Text8("").U8(3);
  mosri_test::DebugCapture capture;
  EXPECT_NE(0, Parse(Reply309("", 1, {item.Get()})));
  const std::string strLine =
      ("~~~~~~~~VerifyQuestion : " + strQuestion + ", ID = 1, Len = 255\n").substr(0, 259);
  EXPECT_TRUE(capture.Contains("\n" + strLine + "~~~~~~~~VerifyQuestion : , ID = 2, Len = 0\n"));
}

}  // namespace
