// The server's codec against packets built byte by byte from the wire format.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "AllocatedBytes.h"
#include "TestClient.h"
#include "framework/crypto/Crypto.h"
#include "server/codec/Crypto.h"
#include "server/codec/Reply.h"
#include "server/codec/Request.h"

using namespace authsrv;
using srvtest::Bytes;
using srvtest::Hex;

namespace {

// A request 308 frame: length 48, business code 7, the fixed bytes, UIN 10001, signature "AB",
// then 28 bytes standing for nonce and tag of an empty body.
Bytes Frame308() {
  Bytes p = {0x00, 0x30, 0x00, 0x07, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x01,
             0xFF, 0xFF, 0x00, 0x00, 0x27, 0x11, 0x01, 0x02, 'A',  'B'};
  p.insert(p.end(), 28, 0xEE);
  return p;
}

const Bytes kHead308 = {0x00, 0x01, 0x01, 0x34, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01,
                        0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x27, 0x11, 0x78, 0x56, 0x34, 0x12};
const Bytes kFields308 = {0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00,
                          0x00, 0x1E, 0x00, 0x00, 0x00, 0x28, 0x00, 0x03, 0xAA, 0xBB,
                          0xCC, 0x00, 0x00, 0x00, 0x32, 0x00, 0x00, 0x00, 0x3C};

Bytes Join(std::initializer_list<Bytes> parts) {
  // Taking a list of byte strings lets a test write the tail of a packet as a braced list after a
  // named head.
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The same layout for command 310 (0x0136), with source ID 0x11, destination ID 1 and timestamp 0.
const Bytes kHead310 = {0x00, 0x01, 0x01, 0x36, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01,
                        0x00, 0x11, 0x00, 0x01, 0x00, 0x00, 0x27, 0x11, 0x00, 0x00, 0x00, 0x00};

}  // namespace

TEST(RequestFrame, ReadsTheClearHeader) {
  RequestFrame f;
  std::string error;
  ASSERT_TRUE(ParseRequestFrame(Frame308(), f, error)) << error;
  EXPECT_EQ(f.ushBusinessCode, 7);
  EXPECT_EQ(f.dwUin, 10001u);
  EXPECT_EQ(f.GameSignature, Bytes({'A', 'B'}));
  // The sealed part is passed on unopened: reading the frame needs no key.
  EXPECT_EQ(f.SealedBody, Bytes(28, 0xEE));
}

TEST(RequestFrame, RejectsMalformedFrames) {
  struct Case {
    const char* pszName;
    std::function<void(Bytes&)> spoil;
    const char* pszError;
  };
  const Case cases[] = {
      {"length larger than the packet", [](Bytes& p) { p[1] = 0x31; }, "packet length 49 but 48"},
      {"length smaller than the packet", [](Bytes& p) { p.push_back(0); }, "packet length 48 but 49"},
      {"header byte 4", [](Bytes& p) { p[4] = 0x0C; }, "unexpected header byte 4 12"},
      {"header byte 5", [](Bytes& p) { p[5] = 0x01; }, "unexpected header byte 5"},
      {"header word 6", [](Bytes& p) { p[9] = 0x02; }, "unexpected header word 6 2"},
      {"header field 10", [](Bytes& p) { p[11] = 0xFE; }, "unexpected header field 10"},
      {"header byte 16", [](Bytes& p) { p[16] = 0x00; }, "unexpected header byte 16"},
      {"empty signature", [](Bytes& p) { p[17] = 0; }, "empty game signature"},
      {"signature past the end", [](Bytes& p) { p[17] = 200; }, "truncated game signature"},
      {"sealed body too short",
       [](Bytes& p) {
         p.pop_back();
         p[1] = 0x2F;
       },
       "shorter than nonce and tag"},
      {"cut inside the header",
       [](Bytes& p) {
         p.resize(12);
         p[0] = 0;
         p[1] = 12;
       },
       "truncated at the UIN"},
      {"one byte", [](Bytes& p) { p.assign(1, 0); }, "truncated at the packet length"},
  };
  for (const Case& c : cases) {
    Bytes p = Frame308();
    c.spoil(p);
    RequestFrame f;
    std::string error;
    EXPECT_FALSE(ParseRequestFrame(p, f, error)) << c.pszName;
    EXPECT_NE(error.find(c.pszError), std::string::npos) << c.pszName << ": " << error;
  }
}

TEST(RequestBody, Reads308FieldByField) {
  RequestBody body;
  std::string error;
  ASSERT_TRUE(ParseRequestBody(Join({kHead308, kFields308}), body, error)) << error;
  EXPECT_EQ(body.Head.ushCommand, 308);
  EXPECT_EQ(body.Head.ushSourceId, 0xFFFF);
  EXPECT_EQ(body.Head.ushDestinationId, 0xFFFF);
  EXPECT_EQ(body.Head.dwUin, 10001u);
  EXPECT_EQ(body.Head.dwTimestamp, 0x12345678u);  // little-endian on the wire
  // std::get throws if the variant holds the other kind of body, so this line also checks that
  // command 308 selected VerifyBody.
  const VerifyBody& v = std::get<VerifyBody>(body.Fields);
  EXPECT_EQ(v.dwBusinessID, 10u);
  EXPECT_EQ(v.dwOperationType, 20u);
  EXPECT_EQ(v.dwSubOperatureType, 30u);
  EXPECT_EQ(v.dwAppId, 40u);
  EXPECT_EQ(v.ExtraData, Bytes({0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(v.dwToUin, 50u);
  EXPECT_EQ(v.dwMoney, 60u);
}

TEST(RequestBody, Reads310ItemsOfEveryType) {
  const Bytes items = {
      0x06,                                                    // six items
      0x01, 0x00, 0x09, 0x02, 0x00, 0x65, 0x02, 'a',  'b',     // questions: two entries
      0x00, 0x66, 0x00,                                        //   the second empty
      0x02, 0x00, 0x03, 0x02, 'x',  'y',                       // text
      0x03, 0x00, 0x0F, 0x00, 0x02, 0x02, 'a',  'b',  0,   0,  // card, coordinate form, 2x2 area
      0x04, 'A',  '1',  'B',  '2',  0x00, 0x01, 0x99,          //   coordinate, one data byte
      0x03, 0x00, 0x05, 0x05, 0x00, 0x02, 0x01, 0x02,          // card, raw form (mode 5)
      0x04, 0x00, 0x02, 0x01, 'z',                             // text
      0x09, 0x00, 0x01, 0x42,                                  // unknown type: content kept
  };
  RequestBody body;
  std::string error;
  ASSERT_TRUE(ParseRequestBody(Join({kHead310, items}), body, error)) << error;
  EXPECT_EQ(body.Head.ushSourceId, 0x11);
  EXPECT_EQ(body.Head.ushDestinationId, 1);
  const auto& a = std::get<AnswerBody>(body.Fields).Items;
  ASSERT_EQ(a.size(), 6u);
  ASSERT_EQ(a[0].Questions.size(), 2u);
  EXPECT_EQ(a[0].Questions[0].ushQuestionId, 0x65);
  EXPECT_EQ(a[0].Questions[0].strAnswer, "ab");
  EXPECT_EQ(a[0].Questions[1].ushQuestionId, 0x66);
  EXPECT_EQ(a[0].Questions[1].strAnswer, "");
  EXPECT_EQ(a[1].strText, "xy");
  EXPECT_EQ(a[2].chMode, 0);
  EXPECT_EQ(a[2].chRows, 2);
  EXPECT_EQ(a[2].chColumns, 2);
  EXPECT_EQ(a[2].strText, "ab");  // the zero bytes after the answer are not part of it
  EXPECT_EQ(a[2].strCoordinate, "A1B2");
  EXPECT_EQ(a[2].Data, Bytes({0x99}));
  EXPECT_EQ(a[3].chMode, 5);
  EXPECT_EQ(a[3].Data, Bytes({0x01, 0x02}));
  EXPECT_EQ(a[4].strText, "z");
  EXPECT_EQ(a[5].chMbItemId, 9);
  EXPECT_EQ(a[5].Content, Bytes({0x42}));
}

TEST(RequestBody, RejectsMalformedBodies) {
  struct Case {
    const char* pszName;
    Bytes body;
    const char* pszError;
  };
  Bytes wrongCommand = Join({kHead308, kFields308});
  wrongCommand[3] = 0x35;  // 309
  Bytes wrongConstant = Join({kHead308, kFields308});
  wrongConstant[9] = 2;
  Bytes cut308 = Join({kHead308, kFields308});
  cut308.pop_back();
  const Case cases[] = {
      {"unknown command", wrongCommand, "unknown command 309"},
      {"changed constant", wrongConstant, "unexpected body field 6 2"},
      {"308 cut short", cut308, "truncated request 308"},
      {"308 with a byte more", Join({kHead308, kFields308, {0}}), "1 bytes after the last field"},
      {"head cut short", Bytes(kHead308.begin(), kHead308.begin() + 15), "truncated body head"},
      {"no item count", kHead310, "truncated at the item count"},
      {"item past the body", Join({kHead310, {0x01, 0x04, 0x00, 0x05, 0x01}}), "item 1 runs past the end"},
      {"content longer than K", Join({kHead310, {0x01, 0x02, 0x00, 0x01, 0x02}}),
       "item 1: content runs past its length 1"},
      {"content shorter than K", Join({kHead310, {0x01, 0x04, 0x00, 0x03, 0x01, 'z', 0}}),
       "1 bytes beyond its content"},
      {"fewer items than counted", Join({kHead310, {0x02, 0x04, 0x00, 0x01, 0x00}}),
       "item 2 runs past the end"},
      {"bytes after the items", Join({kHead310, {0x01, 0x09, 0x00, 0x00, 0x00}}),
       "bytes after the last field"},
      {"questions cut inside an entry", Join({kHead310, {0x01, 0x01, 0x00, 0x03, 0x01, 0x00, 0x01}}),
       "content runs past"},
  };
  for (const Case& c : cases) {
    RequestBody body;
    std::string error;
    EXPECT_FALSE(ParseRequestBody(c.body, body, error)) << c.pszName;
    EXPECT_NE(error.find(c.pszError), std::string::npos) << c.pszName << ": " << error;
  }
}

TEST(ReplyBody, VerifyInfoWithItemsOfEveryKind) {
  std::vector<SecurityItem> items(6);
  items[0].kind = ItemKind::Questions;
  items[0].Questions = {{7, "Q1", "secret"}, {9, "Q2", "secret"}};
  items[1].kind = ItemKind::Texts;
  items[1].Texts = {"t1", "", "t3"};
  items[2].kind = ItemKind::Card;
  items[2].Texts = {"P"};
  items[2].chRows = 1;
  items[2].chColumns = 2;
  items[2].strCoordinate = "A1";
  items[2].Data = {0x0A};
  items[3].kind = ItemKind::Raw;
  items[3].chMode = 2;
  items[3].Data = {0x01, 0x02};
  items[4].kind = ItemKind::Text;
  items[5].kind = ItemKind::Pair;
  items[5].Texts = {"a", "b"};
  items[5].ushNumber = 60;
  ReplyHead head;
  head.ushCommand = 309;
  head.ushSourceId = 0x11;
  head.ushDestinationId = 1;
  head.dwUin = 10001;
  head.dwTimestamp = 0x12345678;
  head.ulResult = 1;
  const Bytes expected = {
      0x00, 0x01, 0x01, 0x35, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01,  // 1, 309, 0, 1, 0, 1
      0x00, 0x11, 0x00, 0x01, 0x00, 0x00, 0x27, 0x11, 0x78, 0x56, 0x34, 0x12,  // IDs, UIN, time (LE)
      0x00, 0x00, 0x00, 0x01,                                                  // result 1
      0x00, 0x00,                                                              // empty message
      0x00, 0x06,                                                              // block head, 6 items
      0x01, 0x00, 0x00, 0x0E, 0x00, 0x07, 0x02, 'Q',  '1',  0x00, 0x09, 0x02, 'Q',  '2',  0x00, 0x00, 0x00,
      0x02,  // empty third entry, then the count 2
      0x02, 0x00, 0x00, 0x07, 0x02, 't',  '1',  0x00, 0x02, 't',  '3',  0x03, 0x00, 0x00, 0x0B, 0x00, 0x00,
      0x01, 'P',  0x01, 0x02, 'A',  '1',  0x00, 0x01, 0x0A, 0x03, 0x00, 0x00, 0x05, 0x02, 0x00, 0x02, 0x01,
      0x02, 0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x06, 0x01, 'a',  0x01, 'b',  0x00, 0x3C,
  };
  EXPECT_EQ(EncodeVerifyInfoBody(head, "", items), expected);
}

TEST(ReplyBody, RefusalsAndVerdict) {
  ReplyHead head;
  head.ushCommand = 309;
  head.dwUin = 10001;
  head.dwTimestamp = 0x12345678;
  head.ulResult = 2;
  const Bytes refusal = {0x00, 0x01, 0x01, 0x35, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
                         0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x27, 0x11, 0x78, 0x56,
                         0x34, 0x12, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 'n',  'o'};
  // A refused 309 ends after its message, whatever items the account has.
  EXPECT_EQ(EncodeVerifyInfoBody(head, "no", std::vector<SecurityItem>(2)), refusal);

  head.ushCommand = 311;
  head.ushSourceId = 0x11;
  head.ushDestinationId = 1;
  head.ulResult = 0;
  const Bytes verdict = {0x00, 0x01, 0x01, 0x37, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
                         0x00, 0x01, 0x00, 0x11, 0x00, 0x01, 0x00, 0x00, 0x27, 0x11,
                         0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x00, 0x00,  // result 0
                         0x00,                                            // the byte after the result
                         0x00, 0x03, 0xA1, 0xA2, 0xA3,                    // signature key
                         0x00, 0x02, 'o',  'k',                           // message
                         0x00};                                           // the byte after the message
  EXPECT_EQ(EncodeVerifyResultBody(head, {0xA1, 0xA2, 0xA3}, "ok"), verdict);
}

TEST(ReplyFrame, HeaderWithoutSignature) {
  const Bytes expected = {0x00, 0x2E, 0x00, 0x07, 0x0B, 0x00, 0x00, 0x00, 0x00,
                          0x01, 0xFF, 0xFF, 0x00, 0x00, 0x27, 0x11, 0x01, 0x00};
  Bytes framed = FrameReply(7, 10001, Bytes(28, 0xEE));
  ASSERT_EQ(framed.size(), 46u);
  EXPECT_EQ(Bytes(framed.begin(), framed.begin() + 18), expected);
  EXPECT_EQ(Bytes(framed.begin() + 18, framed.end()), Bytes(28, 0xEE));
}

TEST(Ciphers, KeyTextAndDerivedKeys) {
  const std::array<uint8_t, 16> login = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                         0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  // The text is "Hex:" and 32 upper-case digits. Letter case matters, because the text itself, and
  // not the 16 bytes it describes, is the key for the derivation below.
  const std::string text = KeyText(login);
  EXPECT_EQ(text, "Hex:00112233445566778899AABBCCDDEEFF");
  // HMAC-SHA256 with the key text as key and the label as message.
  const CipherKey request = DeriveKey(text, "request");
  // The label alone separates the two directions, so a request key cannot open a reply.
  const CipherKey reply = DeriveKey(text, "reply");
  EXPECT_EQ(Bytes(request.begin(), request.end()),
            Hex("5A54A3F6EC5B92DF4A8FB7045487684DD8B7E73F64886062D68AC15AFAA055E6"));
  EXPECT_EQ(Bytes(reply.begin(), reply.end()),
            Hex("E1A69FF4597E8E3B4A806232EB8DA5B72794D265A8AF70A69F617C4BC4FBBED3"));
}

TEST(Ciphers, OpensAKnownSealAndRefusesChangedOnes) {
  const CipherKey key = DeriveKey("Hex:00112233445566778899AABBCCDDEEFF", "request");
  // nonce 00..0B, AES-256-GCM of "authserverd test", tag.
  const Bytes sealed =
      Hex("000102030405060708090A0B8318E2919D312D3C53CCEE9982567C91D6D1293D6675CB6CBC331E7BDE3494C6");
  // The input is one piece of 12 nonce bytes, 16 ciphertext bytes and a 16-byte tag. Open takes
  // the nonce from the front and the tag from the end.
  auto plain = Open(key, sealed.data(), sealed.size());
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(std::string(plain->begin(), plain->end()), "authserverd test");

  // One position is tried in each of the three parts; a single flipped bit in any of them has to
  // make the tag check fail.
  for (size_t at : {size_t{0}, size_t{12}, sealed.size() - 1}) {  // nonce, ciphertext, tag
    Bytes changed = sealed;
    changed[at] ^= 0x80;
    EXPECT_FALSE(Open(key, changed.data(), changed.size()).has_value()) << "byte " << at;
  }
  // The data is intact here, but the key was derived from another text.
  EXPECT_FALSE(Open(DeriveKey("Hex:00", "request"), sealed.data(), sealed.size()).has_value());
  // One byte less than nonce and tag together cannot be a seal, so this is refused by its length.
  EXPECT_FALSE(Open(key, sealed.data(), kSealOverhead - 1).has_value());

  const Bytes message = {1, 2, 3};
  const Bytes resealed = Seal(key, message);
  // Sealing adds only nonce and tag: 3 bytes of message become 31.
  ASSERT_EQ(resealed.size(), message.size() + kSealOverhead);
  EXPECT_EQ(*Open(key, resealed.data(), resealed.size()), message);
  const Bytes again = Seal(key, message);  // a fresh nonce every time
  // Only the nonces are compared. Using one nonce twice under the same key would break the
  // protection GCM gives.
  EXPECT_NE(Bytes(resealed.begin(), resealed.begin() + kNonceBytes),
            Bytes(again.begin(), again.begin() + kNonceBytes));
}

namespace {

// Threads that each seal and open once, one after another. Each thread has a key object of its
// own, which goes when the thread ends.
void SealInThreads(int nThreads) {
  const CipherKey key = DeriveKey("Hex:00112233445566778899AABBCCDDEEFF", "request");
  const Bytes message = {1, 2, 3};
  for (int i = 0; i < nThreads; ++i) {
    std::thread([&] {
      const Bytes sealed = Seal(key, message);
      EXPECT_EQ(Open(key, sealed.data(), sealed.size()), message);
    }).join();
  }
}

}  // namespace

// The key object goes without a write into its thread's freed storage: caught natively by the
// address sanitizer, and under Wine by its heap checks (test_server_checked_heap).
TEST(Ciphers, ThreadsThatSealComeAndGo) { SealInThreads(16); }

TEST(Ciphers, AThreadsKeyObjectGoesWithTheThread) {
  SealInThreads(1);  // what the process opens once
  size_t nObject = srvtest::AllocatedBytes();
  {
    mosfact::GcmKey one;
    ASSERT_TRUE(one.Set(DeriveKey("Hex:00", "request").data()));
    nObject = srvtest::AllocatedBytes() - nObject;
  }
  const size_t nBefore = srvtest::AllocatedBytes();
  SealInThreads(16);
  EXPECT_LT(srvtest::AllocatedBytes(), nBefore + nObject)
      << "a thread's key object of " << nObject << " bytes stayed";
}

TEST(Ciphers, AReplySealOpensOnlyWithItsAssociatedData) {
  // The AES-256 case of the GCM definition with associated data and a partial last block.
  CipherKey key;
  const Bytes keyBytes = Hex("FEFFE9928665731C6D6A8F9467308308FEFFE9928665731C6D6A8F9467308308");
  std::copy(keyBytes.begin(), keyBytes.end(), key.begin());
  const Bytes aad = Hex("FEEDFACEDEADBEEFFEEDFACEDEADBEEFABADDAD2");
  const Bytes sealed =
      Hex("CAFEBABEFACEDBADDECAF888"
          "522DC1F099567D07F47F37A32A84427D643A8CDCBFE5C0C97598A2BD2555D1AA"
          "8CB08E48590DBB3DA7B08B1056828838C5F61E6393BA7A0ABCC9F662"
          "76FC6ECE0F4E1768CDDF8853BB2D551B");
  auto plain = Open(key, sealed.data(), sealed.size(), aad.data(), aad.size());
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(*plain, Hex("D9313225F88406E5A55909C5AFF5269A86A7A9531534F7DA2E4C303D8A318A72"
                        "1C3C0C95956809532FCF0E2449A6B525B16AEDF5AA0DE657BA637B39"));
  Bytes otherAad = aad;
  otherAad[0] ^= 1;
  EXPECT_FALSE(Open(key, sealed.data(), sealed.size(), otherAad.data(), otherAad.size()).has_value());
  EXPECT_FALSE(Open(key, sealed.data(), sealed.size()).has_value()) << "without associated data";

  const Bytes nonce(kNonceBytes, 0x42);  // as a request's nonce
  const Bytes message = {9, 8, 7};
  const Bytes reply = Seal(key, message, nonce.data(), nonce.size());
  ASSERT_EQ(reply.size(), message.size() + kSealOverhead);
  EXPECT_EQ(*Open(key, reply.data(), reply.size(), nonce.data(), nonce.size()), message);
  const Bytes otherNonce(kNonceBytes, 0x43);
  EXPECT_FALSE(Open(key, reply.data(), reply.size(), otherNonce.data(), otherNonce.size()).has_value());
}

TEST(ReplyBody, AFieldTooLongForItsLengthGivesNoReply) {
  ReplyHead head;
  head.ushCommand = 309;
  // The items are written only for result 1. With a refusal the long text would be left out and
  // the body would not fail.
  head.ulResult = 1;
  std::vector<SecurityItem> items(1);
  items[0].kind = ItemKind::Texts;
  items[0].Texts = {std::string(256, 'x')};  // a 1-byte length cannot count it
  // The whole body is given up; a cut text or a wrapped length would leave the reader out of step
  // with every later field.
  EXPECT_TRUE(EncodeVerifyInfoBody(head, "", items).empty());
  // The message has a 16-bit length, so 65536 is one too many, while 65535 on the next line still
  // fits.
  EXPECT_TRUE(EncodeVerifyResultBody(head, {}, std::string(65536, 'm')).empty());
  EXPECT_FALSE(EncodeVerifyResultBody(head, {}, std::string(65535, 'm')).empty());
}
