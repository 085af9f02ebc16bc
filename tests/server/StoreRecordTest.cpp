// The records a store seals under its key: a record opens only for the UIN and the binding it
// was sealed for, and only as it was written; and the signer under them.
#include <gtest/gtest.h>

#include <string>

#include "server/store/StoreRecord.h"

using namespace authsrv;

// A MAC covers the parts as one message: where it is cut does not matter, what it holds does,
// and each message starts from the key alone.
TEST(Signer, SignsThePartsAsOneMessage) {
  Signer signer(StoreKey::Random());
  const Mac whole = signer.Sign({"authsrv record|7|n:00"});
  EXPECT_NE(whole, Mac{}) << "a MAC, not the zeros of a refusal";
  struct Case {
    const char* pszName;
    Mac mac;
    bool bSame;
  };
  const Case cases[] = {
      {"cut at the separators", signer.Sign({"authsrv record|", "7", "|", "n:00"}), true},
      {"cut inside a word, with empty parts", signer.Sign({"", "auth", "srv record|7|n", "", ":00"}), true},
      {"one byte more", signer.Sign({"authsrv record|7|n:000"}), false},
      {"one byte less", signer.Sign({"authsrv record|7|n:0"}), false},
      {"another UIN", signer.Sign({"authsrv record|", "8", "|", "n:00"}), false},
      {"nothing", signer.Sign({}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.mac == whole, c.bSame) << c.pszName;
  EXPECT_EQ(signer.Sign({"authsrv record|7|n:00"}), whole) << "after all the others";
  EXPECT_NE(Signer(StoreKey::Random()).Sign({"authsrv record|7|n:00"}), whole) << "another key";
}

TEST(StoreRecord, ARecordOpensOnlyAsItWasSealed) {
  Signer signer(StoreKey::Random());
  Signer other(StoreKey::Random());
  ReplyRecord r;
  r.ushCommand = 311;
  r.verdict = Verdict::Verified;
  r.ulResult = 0;
  r.ushSourceId = 4711;
  r.ushDestinationId = 1;
  r.dwTimestamp = 0x5F000000;
  const std::string binding = BindingOfAnswers(AnswersDigest(signer, 7, 4711, {'a', 'b'}));
  const std::string sealed = SealRecord(signer, 7, binding, r);
  ReplyRecord out;
  ASSERT_TRUE(OpenRecord(signer, 7, binding, sealed, out));
  EXPECT_EQ(out, r);

  std::string changed = sealed;
  changed[4] = changed[4] == '1' ? '2' : '1';  // "311 V ...": the verdict
  std::string badMac = sealed;
  badMac.back() = badMac.back() == '0' ? '1' : '0';
  struct Case {
    const char* pszName;
    Signer& signer;
    uint32_t dwUin;
    std::string strBinding, strSealed;
  };
  const Case cases[] = {
      {"another UIN", signer, 8, binding, sealed},
      {"other answers", signer, 7, BindingOfAnswers(AnswersDigest(signer, 7, 4711, {'a', 'c'})), sealed},
      {"another session", signer, 7, BindingOfAnswers(AnswersDigest(signer, 7, 4712, {'a', 'b'})), sealed},
      {"a request's nonce", signer, 7, BindingOfNonce(reinterpret_cast<const uint8_t*>("123456789012"), 12),
       sealed},
      {"another key", other, 7, binding, sealed},
      {"a changed verdict", signer, 7, binding, changed},
      {"a changed MAC", signer, 7, binding, badMac},
      {"no MAC", signer, 7, binding, sealed.substr(0, sealed.rfind(' '))},
      {"nothing", signer, 7, binding, ""},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(OpenRecord(c.signer, c.dwUin, c.strBinding, c.strSealed, out)) << c.pszName;
}
