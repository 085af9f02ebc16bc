// Requests 308 and 310 to the byte, through the test factory's identity cipher (the body
// therefore appears in clear where the ciphertext goes).
#include "wire/RequestEncoder.h"

#include <gtest/gtest.h>

#include <string.h>
#include <time.h>

#include <string>
#include <vector>

#include "WireTestKit.h"
#include "mosri/Factory.h"
#include "support/DebugCapture.h"
#include "testfactory/TestFactoryLibrary.h"

using namespace wiretest;

namespace {

// The signature is 16 bytes, so the header the tests expect is 16 fixed bytes, a marker, a length
// byte and these 16, or 34 in all. The timestamp offset in TakeTimestamp and the packet sizes
// written as 34 + ... depend on that, so a signature of another length means changing them too.
const unsigned char kSignature[16] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                                      0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};

// Fills the head fields that both records share. The uin here goes into the outer header, and the
// answer request repeats it in its body.
void FillHead(RequestHead& head, uint16_t ushCommand, uint16_t ushSource, uint16_t ushDestination) {
  head.ushBusinessCode = 0x0102;
  head.dwUin = 0x11223344;
  head.ushSignatureLen = sizeof kSignature;
  memcpy(head.GameSignature, kSignature, sizeof kSignature);
  strcpy(head.szKeyText, kKeyText);
  head.ushCommand = ushCommand;
  head.ushSourceId = ushSource;
  head.ushDestinationId = ushDestination;
}

// Gives every field a value of its own, so that two swapped fields change the packet. The record's
// uin differs from the head's on purpose: the body must carry 0x55667788 while the outer header
// carries 0x11223344. The fields left unset are expected as zero, such as the extra data length.
std::unique_ptr<VerifyRequest> MakeVerifyRequest() {
  auto record = std::make_unique<VerifyRequest>();
  FillHead(record->Head, REQ_VERIFY, 0xFFFF, 0xFFFF);
  record->dwUin = 0x55667788;
  record->dwBusinessID = 0x01020304;
  record->dwOperationType = 5;
  record->dwSubOperatureType = 6;
  record->dwAppId = 7;
  record->dwToUin = 0x0A0B0C0D;
  record->dwMoney = 1000;
  return record;
}

// Its source and destination differ from each other and from the verify request's 0xFFFF, so the
// body must take them from the head. The form starts with no items, and each test adds its own.
std::unique_ptr<AnswerRequest> MakeAnswerRequest() {
  auto record = std::make_unique<AnswerRequest>();
  FillHead(record->Head, REQ_ANSWER, 0x1234, 0x5678);
  return record;
}

// The outer header written from the table, with the given packet length.
ByteWriter Header(unsigned nPacketLength) {
  ByteWriter w;
  w.U16(nPacketLength).U16(0x0102).U8(0x0B).U8(0x00).U32(1).U16(0xFFFF).U32(0x11223344);
  w.U8(0x01).U8(sizeof kSignature).Raw(kSignature, sizeof kSignature);
  return w;
}

// The body head up to the timestamp (exclusive).
ByteWriter BodyHead(unsigned nCommand, unsigned nSource, unsigned nDestination, uint32_t dwUin) {
  ByteWriter w;
  // These fields add up to 20 bytes: 2 + 2 + 2 + 4 + 1 + 1 + 2 + 2 + 4. The timestamp follows
  // directly, which is why TakeTimestamp looks at body offset 20.
  w.U16(1).U16(nCommand).U16(0).U32(1).U8(0).U8(1).U16(nSource).U16(nDestination).U32(dwUin);
  return w;
}

class RequestEncoder : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(nullptr, m_factory.Control()) << "test factory not loaded"; }

  // Encodes and returns the packet; a null result gives an empty vector and bRefused.
  Bytes Encode(const void* pRecord, int nSize) {
    int nLength = -1;
    m_tBefore = uint32_t(time(nullptr));
    std::unique_ptr<unsigned char[]> pPacket = EncodeRequest(&m_context, pRecord, nSize, &nLength);
    m_tAfter = uint32_t(time(nullptr));
    m_bRefused = !pPacket;
    if (!pPacket) {
      EXPECT_EQ(0, nLength);
      return {};
    }
    return Bytes(pPacket.get(), pPacket.get() + nLength);
  }
  template <class Record>
  Bytes Encode(const Record& record) {
    return Encode(&record, int(sizeof record));
  }

  // Checks the timestamp at body offset 20 (little-endian, the clock of the call) and
  // zeroes it so that the rest compares to the byte.
  void TakeTimestamp(Bytes& packet) {
    const size_t nAt = 34 + 20;
    ASSERT_GE(packet.size(), nAt + 4);
    const uint32_t t =
        packet[nAt] | packet[nAt + 1] << 8 | packet[nAt + 2] << 16 | uint32_t(packet[nAt + 3]) << 24;
    EXPECT_LE(m_tBefore, t);
    EXPECT_GE(m_tAfter, t);
    memset(&packet[nAt], 0, 4);
  }

  mosri_test::TestFactoryLibrary m_factory;
  ReplyContext m_context{};
  bool m_bRefused = false;
  uint32_t m_tBefore = 0;
  uint32_t m_tAfter = 0;
};

TEST_F(RequestEncoder, VerifyRequestToTheByte) {
  auto record = MakeVerifyRequest();
  Bytes packet = Encode(*record);
  TakeTimestamp(packet);
  // 34 header bytes and a 50-byte body.
  ByteWriter expected = Header(84);
  expected.Raw(BodyHead(308, 0xFFFF, 0xFFFF, 0x55667788).Get()).U32(0);
  expected.U32(0x01020304).U32(5).U32(6).U32(7).U16(0).U32(0x0A0B0C0D).U32(1000);
  EXPECT_EQ(expected.Get(), packet);
  EXPECT_STREQ(kKeyText, m_context.szKeyText);
  const std::string strKey = kKeyText;
  EXPECT_EQ((std::vector<std::string>{"CreateInstance(1046,(null))", "GetOutputSize(1046,50," + strKey + ")",
                                      "Transform(1046,50,50," + strKey + ")", "ReleaseInstance(1046)"}),
            TestFactoryJournal(m_factory.Control(),
                               {"CreateInstance", "GetOutputSize", "Transform", "ReleaseInstance"}));
}

TEST_F(RequestEncoder, ExtraDataAndALongerCiphertext) {
  auto record = MakeVerifyRequest();
  record->ushExtraDataLen = 3;
  memcpy(record->ExtraData, "xyz", 3);
  // The packet length counts the ciphertext, not the plaintext it replaced.
  m_factory->SetCipherOutputSize(MOSRI_ID_REQUEST_CIPHER, 53 + 28);
  Bytes packet = Encode(*record);
  TakeTimestamp(packet);
  ByteWriter expected = Header(34 + 53 + 28);
  expected.Raw(BodyHead(308, 0xFFFF, 0xFFFF, 0x55667788).Get()).U32(0);
  expected.U32(0x01020304).U32(5).U32(6).U32(7).U16(3).Raw("xyz").U32(0x0A0B0C0D).U32(1000);
  expected.Zeros(28);  // the identity fake zero-fills the rest of a larger output
  EXPECT_EQ(expected.Get(), packet);
}

namespace {

// Five items, one of each kind of content the encoder writes.
void FillEveryItemType(AnswerRequest& record) {
  AnswerForm& form = record.QuestionBlock.Answer;
  form.chItemCount = 5;
  AnswerItem& questions = form.Items[0];
  questions.chMbItemId = MB_ITEM_QUESTIONS;
  questions.Questions.chQuestionCount = 2;                        // the third entry is not sent
  questions.Questions.Entries[0] = {0x0101, "\xB0\xB2\xC8\xAB"};  // "安全" in code page 936
  questions.Questions.Entries[1] = {0x0202, ""};
  questions.Questions.Entries[2] = {0x0303, "never sent"};
  AnswerItem& text = form.Items[1];
  text.chMbItemId = MB_ITEM_TEXTS;
  strcpy(text.szText, "answer");
  AnswerItem& card = form.Items[2];
  card.chMbItemId = MB_ITEM_CARD;
  card.Card.chMode = 0;
  card.Card.Coordinate.chRows = 3;
  card.Card.Coordinate.chColumns = 2;
  strcpy(card.Card.Coordinate.szAnswer, "1234");
  strcpy(card.Card.Coordinate.szCoordinate, "A1B2");
  card.Card.Coordinate.ushDataLen = 2;
  card.Card.Coordinate.Data[0] = 0xD1;
  card.Card.Coordinate.Data[1] = 0xD2;
  AnswerItem& raw = form.Items[3];
  raw.chMbItemId = MB_ITEM_CARD;
  raw.Card.chMode = 7;
  raw.Card.Raw.ushDataLen = 3;
  memcpy(raw.Card.Raw.Data, "\x01\x00\x02", 3);
  form.Items[4].chMbItemId = MB_ITEM_PAIR;  // no content
  form.Items[4].szText[0] = 'x';
}

}  // namespace

TEST_F(RequestEncoder, AnswerRequestWithEveryItemType) {
  auto record = MakeAnswerRequest();
  FillEveryItemType(*record);

  m_factory->SetLogFlags(MOSRI_LOG_TRACE, 0);
  mosri_test::DebugCapture capture;
  Bytes packet = Encode(*record);
  TakeTimestamp(packet);

  ByteWriter body = BodyHead(310, 0x1234, 0x5678, 0x11223344);
  body.U32(0).U8(5);
  body.U8(1).U16(1 + 2 + 1 + 6 + 2 + 1).U8(2).U16(0x0101).Text8("\xE5\xAE\x89\xE5\x85\xA8");
  body.U16(0x0202).U8(0);
  body.U8(2).U16(7).Text8("answer");
  body.U8(3).U16(3 + 6 + 5 + 2 + 2).U8(0).U8(3).U8(2).Raw("1234").Zeros(2).Text8("A1B2");
  body.U16(2).U8(0xD1).U8(0xD2);
  body.U8(3).U16(1 + 2 + 3).U8(7).U16(3).Raw("\x01\x00\x02", 3);
  body.U8(5).U16(0);
  ByteWriter expected = Header(unsigned(34 + body.Get().size()));
  EXPECT_EQ(expected.Raw(body.Get()).Get(), packet);

  EXPECT_EQ((std::vector<std::string>{CodecTrace("chMbItemId : 1"), CodecTrace("Question Len : 6"),
                                      CodecTrace("Question Len : 0"), CodecTrace("VerifyContent Len : 13"),
                                      CodecTrace("chMbItemId : 2"), CodecTrace("VerifyContent Len : 7"),
                                      CodecTrace("chMbItemId : 3"), CodecTrace("VerifyContent Len : 18"),
                                      CodecTrace("chMbItemId : 3"), CodecTrace("VerifyContent Len : 6"),
                                      CodecTrace("chMbItemId : 5"), CodecTrace("VerifyContent Len : 0")}),
            capture.Lines());
  // Each line through a binding of its own.
  EXPECT_EQ(12u, TestFactoryJournal(m_factory.Control(), {"RegisterLog(,0)"}).size());
}

// The caller's bytes need not be aligned for the record: the same record at every offset of
// a word gives the same packet.
TEST_F(RequestEncoder, RecordsAtAnyAlignment) {
  // Both records have their variable parts filled, so those are read at each offset as well.
  auto verify = MakeVerifyRequest();
  verify->ushExtraDataLen = 3;
  memcpy(verify->ExtraData, "xyz", 3);
  auto answer = MakeAnswerRequest();
  FillEveryItemType(*answer);
  const struct {
    const char* lpszName;
    const void* pRecord;
    size_t nSize;
  } cases[] = {{"308", verify.get(), sizeof *verify}, {"310", answer.get(), sizeof *answer}};
  for (const auto& c : cases) {
    Bytes aligned = Encode(c.pRecord, int(c.nSize));
    TakeTimestamp(aligned);
    for (size_t nOffset = 1; nOffset < 8; ++nOffset) {
      // The buffer ends exactly where the shifted record ends, leaving no spare bytes behind it.
      std::vector<unsigned char> bytes(c.nSize + nOffset);
      memcpy(bytes.data() + nOffset, c.pRecord, c.nSize);
      Bytes packet = Encode(bytes.data() + nOffset, int(c.nSize));
      TakeTimestamp(packet);
      EXPECT_EQ(aligned, packet) << c.lpszName << " at offset " << nOffset;
    }
  }
}

// Types outside 1 to 4 send their type and an empty content; the type is traced as a signed
// byte. Type 4 is a single text like type 2.
TEST_F(RequestEncoder, OtherItemTypes) {
  auto record = MakeAnswerRequest();
  AnswerForm& form = record->QuestionBlock.Answer;
  form.chItemCount = 3;
  form.Items[0].chMbItemId = 0;
  form.Items[1].chMbItemId = 0x80;
  form.Items[2].chMbItemId = MB_ITEM_TEXT;
  m_factory->SetLogFlags(MOSRI_LOG_TRACE, 0);
  mosri_test::DebugCapture capture;
  Bytes packet = Encode(*record);
  TakeTimestamp(packet);
  ByteWriter body = BodyHead(310, 0x1234, 0x5678, 0x11223344);
  body.U32(0).U8(3).U8(0).U16(0).U8(0x80).U16(0).U8(4).U16(1).U8(0);  // an empty text: T = 0
  EXPECT_EQ(Header(unsigned(34 + body.Get().size())).Raw(body.Get()).Get(), packet);
  EXPECT_TRUE(capture.Contains(CodecTrace("chMbItemId : -128\n")));
}

TEST_F(RequestEncoder, NullRecordOrSizeIsRefused) {
  auto record = MakeVerifyRequest();
  Encode(nullptr, int(sizeof *record));
  EXPECT_TRUE(m_bRefused);
  for (int nSize : {0, -1, -1072}) {
    Encode(record.get(), nSize);
    EXPECT_TRUE(m_bRefused) << nSize;
  }
  EXPECT_EQ(0, m_factory->CallCount());
}

TEST_F(RequestEncoder, OtherSizesGiveAnEmptyPacket) {
  auto record = MakeVerifyRequest();
  strcpy(m_context.szKeyText, "previous");
  for (int nSize : {1, 1071, 1073, 8775}) {
    int nLength = -1;
    std::unique_ptr<unsigned char[]> pPacket = EncodeRequest(&m_context, record.get(), nSize, &nLength);
    EXPECT_NE(nullptr, pPacket) << nSize;
    EXPECT_EQ(0, nLength) << nSize;
  }
  EXPECT_STREQ("previous", m_context.szKeyText);
  EXPECT_EQ(0, m_factory->CallCount());
}

// A key text that fills its field is not kept for the reply, yet still keys the request as
// its 512 characters.
TEST_F(RequestEncoder, KeyTextWithoutTerminator) {
  auto record = MakeVerifyRequest();
  memset(record->Head.szKeyText, 'K', sizeof record->Head.szKeyText);
  strcpy(m_context.szKeyText, "previous");
  Encode(*record);
  EXPECT_FALSE(m_bRefused);
  EXPECT_STREQ("previous", m_context.szKeyText);
  EXPECT_EQ(std::vector<std::string>{"GetOutputSize(1046,50," + std::string(512, 'K') + ")"},
            TestFactoryJournal(m_factory.Control(), {"GetOutputSize"}));
}

// Records the wire cannot carry faithfully are refused rather than cut or read past.
TEST_F(RequestEncoder, RecordsBeyondTheirLimitsAreRefused) {
  struct VerifyCase {
    const char* lpszName;
    void (*pfnSpoil)(VerifyRequest&);
  };
  const VerifyCase verifyCases[] = {
      {"extra data over 258 bytes", [](VerifyRequest& r) { r.ushExtraDataLen = 259; }},
      {"signature over its field", [](VerifyRequest& r) { r.Head.ushSignatureLen = 257; }},
      {"signature its length byte cannot count", [](VerifyRequest& r) { r.Head.ushSignatureLen = 256; }},
  };
  for (const VerifyCase& c : verifyCases) {
    auto record = MakeVerifyRequest();
    c.pfnSpoil(*record);
    Encode(*record);
    EXPECT_TRUE(m_bRefused) << c.lpszName;
  }

  struct AnswerCase {
    const char* lpszName;
    void (*pfnSpoil)(AnswerItem&);
  };
  const AnswerCase answerCases[] = {
      {"four answers",
       [](AnswerItem& i) {
         i.chMbItemId = 1;
         i.Questions.chQuestionCount = 4;
       }},
      {"answer without terminator",
       [](AnswerItem& i) {
         i.chMbItemId = 1;
         i.Questions.chQuestionCount = 1;
         memset(i.Questions.Entries[0].szQuestion, 'a', 512);
       }},
      {"answer of 256 bytes",
       [](AnswerItem& i) {
         i.chMbItemId = 1;
         i.Questions.chQuestionCount = 1;
         memset(i.Questions.Entries[0].szQuestion, 'a', 256);
       }},
      // 130 characters of code page 936 are 260 bytes there and 390 in UTF-8.
      {"answer over 255 bytes once in UTF-8",
       [](AnswerItem& i) {
         i.chMbItemId = 2;
         for (int n = 0; n < 130; ++n) memcpy(i.szText + 2 * n, "\xB0\xB2", 2);
       }},
      {"text of 1024 bytes",
       [](AnswerItem& i) {
         i.chMbItemId = 4;
         memset(i.szText, 'a', 1024);
       }},
      {"text without terminator",
       [](AnswerItem& i) {
         i.chMbItemId = 2;
         memset(i.szText, 'a', 1544);
       }},
      {"coordinate answer longer than its area",
       [](AnswerItem& i) {
         i.chMbItemId = 3;
         i.Card.Coordinate.chRows = 2;
         i.Card.Coordinate.chColumns = 2;
         strcpy(i.Card.Coordinate.szAnswer, "12345");
       }},
      {"coordinate without terminator",
       [](AnswerItem& i) {
         i.chMbItemId = 3;
         memset(i.Card.Coordinate.szCoordinate, 'c', 260);
       }},
      {"coordinate data over 1018 bytes",
       [](AnswerItem& i) {
         i.chMbItemId = 3;
         i.Card.Coordinate.ushDataLen = 1019;
       }},
      {"raw data over 1540 bytes",
       [](AnswerItem& i) {
         i.chMbItemId = 3;
         i.Card.chMode = 1;
         i.Card.Raw.ushDataLen = 1541;
       }},
  };
  for (const AnswerCase& c : answerCases) {
    auto record = MakeAnswerRequest();
    record->QuestionBlock.Answer.chItemCount = 2;
    record->QuestionBlock.Answer.Items[0].chMbItemId = 2;  // a good item before the bad one
    c.pfnSpoil(record->QuestionBlock.Answer.Items[1]);
    Encode(*record);
    EXPECT_TRUE(m_bRefused) << c.lpszName;
  }

  auto record = MakeAnswerRequest();
  record->QuestionBlock.Answer.chItemCount = 6;
  Encode(*record);
  EXPECT_TRUE(m_bRefused) << "six items";

  // Two areas of 255 x 255 bytes: each item's length still fits, the packet's does not.
  record->QuestionBlock.Answer.chItemCount = 2;
  for (AnswerItem& item : record->QuestionBlock.Answer.Items) {
    item.chMbItemId = 3;
    item.Card.Coordinate.chRows = 255;
    item.Card.Coordinate.chColumns = 255;
  }
  Encode(*record);
  EXPECT_TRUE(m_bRefused) << "packet over 65535 bytes";
}

TEST_F(RequestEncoder, LimitsThemselvesAreEncoded) {
  auto verify = MakeVerifyRequest();
  verify->ushExtraDataLen = 258;
  EXPECT_EQ(34u + 50 + 258, Encode(*verify).size());

  auto answers = MakeAnswerRequest();
  AnswerForm& form = answers->QuestionBlock.Answer;
  form.chItemCount = 5;
  form.Items[0].chMbItemId = 1;
  form.Items[0].Questions.chQuestionCount = 3;
  memset(form.Items[0].Questions.Entries[0].szQuestion, 'a', 255);
  form.Items[1].chMbItemId = 3;
  form.Items[1].Card.Coordinate.ushDataLen = 1018;
  form.Items[2].chMbItemId = 3;
  form.Items[2].Card.chMode = 1;
  form.Items[2].Card.Raw.ushDataLen = 1540;
  form.Items[3].chMbItemId = 3;
  form.Items[3].Card.Coordinate.chRows = 2;
  form.Items[3].Card.Coordinate.chColumns = 2;
  strcpy(form.Items[3].Card.Coordinate.szAnswer, "\xB0\xB2");  // 3 bytes of UTF-8 in 4
  Encode(*answers);
  EXPECT_FALSE(m_bRefused);
}

TEST_F(RequestEncoder, NoUsableCipherIsRefused) {
  auto record = MakeVerifyRequest();
  m_factory->RefuseComponent(MOSRI_ID_REQUEST_CIPHER, 1);
  Encode(*record);
  EXPECT_TRUE(m_bRefused) << "no cipher";
  m_factory->Reset();
  for (int nSize : {0, -5}) {
    m_factory->SetCipherOutputSize(MOSRI_ID_REQUEST_CIPHER, nSize);
    Encode(*record);
    EXPECT_TRUE(m_bRefused) << "output size " << nSize;
  }
  // An output the 16-bit packet length cannot count is refused before it is allocated.
  m_factory->SetCipherOutputSize(MOSRI_ID_REQUEST_CIPHER, 0x7FFFFFFF);
  Encode(*record);
  EXPECT_TRUE(m_bRefused) << "huge output";
  EXPECT_TRUE(TestFactoryJournal(m_factory.Control(), {"Transform"}).empty());
}

}  // namespace
