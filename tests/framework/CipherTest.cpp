// The ciphers 1046 and 1054: AES-256-GCM with keys HMAC-SHA256(key text, "request"/"reply"),
// checked against known answers and against blocks the test makes and opens itself with the
// framework's primitives (held to the published vectors by CryptoVectorTest). A reply opens
// only when sealed with the nonce of a request 1046 sealed under the same key text, once, and
// while no newer request of that key text has had its reply open. The table of those nonces is
// the process's: each test uses key texts of its own.
#include <gtest/gtest.h>
#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "FrameworkFixture.h"
#include "GcmBlocks.h"
#include "mosri/Cipher.h"
#include "support/DebugCapture.h"

namespace {

using fwtest::Bytes;
using fwtest::DerivedKey;
using fwtest::Hex;
using fwtest::SealBlock;

// The plaintext of a sealed block, or empty with *pVerified false when it does not verify.
Bytes OpenBlock(const Bytes& key, const Bytes& sealed, bool* pVerified) {
  Bytes plain;
  *pVerified = fwtest::OpenBlock(key, sealed, plain);
  return plain;
}

// What 1054 gives for a reply, GetOutputSize then Transform as the reply parser calls them;
// empty when either refuses (Transform must then leave its output untouched).
Bytes OpenWith(ICipher* pOpen, const Bytes& sealed, const char* lpszKeyText) {
  const int nLen = static_cast<int>(sealed.size());
  const int nSize = pOpen->GetOutputSize(sealed.data(), nLen, lpszKeyText);
  Bytes out(static_cast<size_t>(nSize > 0 ? nSize : 16), 0xEE);
  const int nDone =
      pOpen->Transform(sealed.data(), nLen, out.data(), static_cast<int>(out.size()), lpszKeyText);
  if (nSize > 0 && nDone == nSize) return out;
  EXPECT_EQ(nDone, 0);
  EXPECT_EQ(out, Bytes(out.size(), 0xEE)) << "nothing is written for a reply that does not open";
  return Bytes();
}

class CipherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(fwtest::Factory(), nullptr);
    m_pSeal = fwtest::Create<ICipher>(MOSRI_ID_REQUEST_CIPHER);
    m_pOpen = fwtest::Create<ICipher>(MOSRI_ID_REPLY_CIPHER);
    ASSERT_NE(m_pSeal, nullptr);
    ASSERT_NE(m_pOpen, nullptr);
  }
  void TearDown() override {
    if (m_pSeal) fwtest::Factory()->ReleaseInstance(m_pSeal);
    if (m_pOpen) fwtest::Factory()->ReleaseInstance(m_pOpen);
  }
  Bytes Seal(const Bytes& plain, const char* lpszKeyText) {
    int n = m_pSeal->GetOutputSize(plain.data(), static_cast<int>(plain.size()), lpszKeyText);
    Bytes out(static_cast<size_t>(n > 0 ? n : 0));
    EXPECT_EQ(m_pSeal->Transform(plain.data(), static_cast<int>(plain.size()), out.data(), n, lpszKeyText),
              n);
    return out;
  }
  int OpenSize(const Bytes& sealed, const char* lpszKeyText) {
    return m_pOpen->GetOutputSize(sealed.data(), static_cast<int>(sealed.size()), lpszKeyText);
  }
  Bytes Open(const Bytes& sealed, const char* lpszKeyText) { return OpenWith(m_pOpen, sealed, lpszKeyText); }
  // Seals a request of this key text; its nonce is what a reply to it is sealed with.
  Bytes Request(const char* lpszKeyText) { return Seal(Bytes(20, 0x30), lpszKeyText); }
  ICipher* m_pSeal = nullptr;
  ICipher* m_pOpen = nullptr;
};

Bytes NonceOf(const Bytes& request) { return Bytes(request.begin(), request.begin() + 12); }

// A reply as a server seals it: under the reply key, with a nonce of its own, the nonce of the
// request it answers as associated data.
Bytes ReplyTo(const Bytes& request, const std::string& strKeyText, const Bytes& plain,
              unsigned char chNonce = 0x77) {
  return SealBlock(DerivedKey(strKeyText, "reply"), Bytes(12, chNonce), plain, NonceOf(request));
}

TEST_F(CipherTest, RequestCipherSealsWithTheRequestKey) {
  const char* lpszKeyText = "Hex:00112233445566778899AABBCCDDEEFF";
  const Bytes requestKey = Hex("5a54a3f6ec5b92df4a8fb7045487684dd8b7e73f64886062d68ac15afaa055e6");
  const Bytes plain = {'h', 'e', 'l', 'l', 'o', 0, 1, 2, 3};
  const Bytes sealed = Seal(plain, lpszKeyText);
  ASSERT_EQ(sealed.size(), plain.size() + 28);
  // Opened independently: nonce first, tag last, the known key of "request".
  bool bVerified = false;
  EXPECT_EQ(OpenBlock(requestKey, sealed, &bVerified), plain);
  EXPECT_TRUE(bVerified);
  // Every block gets a fresh nonce.
  const Bytes again = Seal(plain, lpszKeyText);
  EXPECT_NE(Bytes(again.begin(), again.begin() + 12), Bytes(sealed.begin(), sealed.begin() + 12));
}

TEST_F(CipherTest, ReplyCipherOpensAReplySealedForItsRequest) {
  const char* lpszKeyText = "reply key text";
  const Bytes request = Request(lpszKeyText);
  const Bytes plain = Hex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72");
  EXPECT_EQ(Open(ReplyTo(request, lpszKeyText, plain), lpszKeyText), plain);
}

TEST_F(CipherTest, RequestKeyDoesNotOpenAReply) {
  // The two directions use different keys from one key text.
  const Bytes sealed = Seal(Bytes(40, 7), "same text");
  EXPECT_EQ(OpenSize(sealed, "same text"), 0);
}

TEST_F(CipherTest, ReplyThatDoesNotVerifyGivesNothing) {
  const char* lpszKeyText = "k";
  const Bytes plain(50, 0x5A);
  const Bytes request = Request(lpszKeyText);
  const Bytes good = ReplyTo(request, lpszKeyText, plain);
  struct Case {
    const char* lpszName;
    Bytes block;
    const char* lpszKeyText;
  } cases[] = {
      {"tag changed", good, lpszKeyText},
      {"body changed", good, lpszKeyText},
      {"nonce changed", good, lpszKeyText},
      {"wrong key text", good, "K"},
      {"without associated data", SealBlock(DerivedKey(lpszKeyText, "reply"), Bytes(12, 0x77), plain),
       lpszKeyText},
      {"for a request never sealed",
       SealBlock(DerivedKey(lpszKeyText, "reply"), Bytes(12, 0x77), plain, Bytes(12, 1)), lpszKeyText},
      {"shorter than nonce and tag", Bytes(good.begin(), good.begin() + 27), lpszKeyText},
      {"empty", Bytes(), lpszKeyText},
  };
  cases[0].block.back() ^= 1;
  cases[1].block[20] ^= 0x80;
  cases[2].block[0] ^= 1;
  for (Case& c : cases) {
    SCOPED_TRACE(c.lpszName);
    mosri_test::DebugCapture capture;
    EXPECT_EQ(OpenSize(c.block, c.lpszKeyText), 0);
    Bytes out(plain.size(), 0xEE);
    EXPECT_EQ(m_pOpen->Transform(c.block.data(), static_cast<int>(c.block.size()), out.data(),
                                 static_cast<int>(out.size()), c.lpszKeyText),
              0);
    EXPECT_EQ(out, Bytes(plain.size(), 0xEE)) << "nothing is written before the tag verifies";
    EXPECT_TRUE(capture.Contains("][Error]")) << capture.Text();
  }
  EXPECT_EQ(Open(good, lpszKeyText), plain) << "a reply that did not open uses up no nonce";
}

TEST_F(CipherTest, SizesAndRoundTrips) {
  // Each direction has its own key, so a round trip pairs each cipher with the test's blocks.
  const char* lpszKeyText = "round trip";
  for (size_t n : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(4096)}) {
    SCOPED_TRACE(n);
    Bytes plain(n);
    for (size_t k = 0; k < n; ++k) plain[k] = static_cast<unsigned char>(k * 31);
    const Bytes sealed = Seal(plain, lpszKeyText);
    ASSERT_EQ(sealed.size(), n + 28);
    bool bVerified = false;
    EXPECT_EQ(OpenBlock(DerivedKey(lpszKeyText, "request"), sealed, &bVerified), plain);
    EXPECT_TRUE(bVerified);

    const Bytes reply = ReplyTo(sealed, lpszKeyText, plain, static_cast<unsigned char>(n));
    ASSERT_EQ(OpenSize(reply, lpszKeyText), static_cast<int>(n));
    Bytes out(n + 1, 0xEE);
    EXPECT_EQ(m_pOpen->Transform(reply.data(), static_cast<int>(reply.size()), out.data(),
                                 static_cast<int>(n), lpszKeyText),
              static_cast<int>(n));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(n)), plain);
    EXPECT_EQ(out[n], 0xEE) << "nothing past the output size";
  }
}

TEST_F(CipherTest, TransformOpensWhatItIsGivenNotWhatWasSizedBefore) {
  // A reply checked by GetOutputSize and then changed in the same buffer, or opened with
  // another key, is judged again by Transform.
  const Bytes plain(40, 0x33);
  const Bytes other(40, 0x44);
  struct Case {
    const char* lpszName;
    int nTransformed;  // put into the buffer GetOutputSize saw: 0 reply A, 1 reply B, 2 A changed, 3 under
                       // "key AB"
    const char* lpszKeyText;
    Bytes expected;  // empty: Transform must refuse
  } cases[] = {
      {"the same bytes", 0, "key A", plain},
      {"another reply of the same size", 1, "key A", other},
      {"the same bytes changed", 2, "key A", Bytes()},
      {"another key text", 0, "key B", Bytes()},
      {"a key text that starts like the first", 3, "key AB", other},
      {"the first key text cut short", 0, "key ", Bytes()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszName);
    // Fresh requests each time: the reply GetOutputSize opens uses its request's nonce up.
    const Bytes replyA = ReplyTo(Request("key A"), "key A", plain);
    Bytes tampered = replyA;
    tampered[20] ^= 1;
    const Bytes transformed[] = {replyA, ReplyTo(Request("key A"), "key A", other, 2), tampered,
                                 ReplyTo(Request("key AB"), "key AB", other)};
    Bytes buffer = replyA;
    ASSERT_EQ(OpenSize(buffer, "key A"), static_cast<int>(plain.size()));
    buffer = transformed[c.nTransformed];
    Bytes out(plain.size(), 0xEE);
    const int n = m_pOpen->Transform(buffer.data(), static_cast<int>(buffer.size()), out.data(),
                                     static_cast<int>(out.size()), c.lpszKeyText);
    if (c.expected.empty()) {
      EXPECT_EQ(n, 0);
      EXPECT_EQ(out, Bytes(plain.size(), 0xEE));
    } else {
      EXPECT_EQ(n, static_cast<int>(c.expected.size()));
      EXPECT_EQ(out, c.expected);
    }
  }
}

TEST_F(CipherTest, RepeatedAndAlternatingCallsGiveTheSameResults) {
  // One component used for many blocks and changing key texts works as a fresh one each time.
  const Bytes plain = Hex("00112233445566778899");
  for (const char* lpszKeyText : {"one", "two", "one", "", "one"}) {
    SCOPED_TRACE(lpszKeyText);
    const Bytes sealed = Seal(plain, lpszKeyText);
    bool bVerified = false;
    EXPECT_EQ(OpenBlock(DerivedKey(lpszKeyText, "request"), sealed, &bVerified), plain);
    EXPECT_TRUE(bVerified);

    EXPECT_EQ(Open(ReplyTo(sealed, lpszKeyText, plain, 9), lpszKeyText), plain);
  }
}

TEST_F(CipherTest, AReplyOpensOnlyForAPendingRequestAndOnlyOnce) {
  // One verification, then a second one of the same key text under way: what a man in the
  // middle holding no key can send it all opens to nothing.
  const char* lpszKeyText = "bound replies";
  const Bytes plain(30, 0x61);
  const Bytes request308 = Request(lpszKeyText);
  const Bytes reply309 = ReplyTo(request308, lpszKeyText, plain, 1);
  ASSERT_EQ(Open(reply309, lpszKeyText), plain);
  const Bytes request310 = Request(lpszKeyText);
  const Bytes reply311 = ReplyTo(request310, lpszKeyText, Bytes(31, 0x62), 2);
  ASSERT_EQ(Open(reply311, lpszKeyText), Bytes(31, 0x62));

  const Bytes pending = Request(lpszKeyText);
  struct Case {
    const char* lpszName;
    Bytes reply;
  } cases[] = {
      {"a recorded reply replayed later", reply311},
      {"a reply for another request of the same key text",
       ReplyTo(request308, lpszKeyText, Bytes(31, 0x62), 3)},
      {"a second reply to a request (its resent copy's)",
       ReplyTo(request310, lpszKeyText, Bytes(31, 0x63), 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszName);
    EXPECT_TRUE(Open(c.reply, lpszKeyText).empty());
    ICipher* pFresh = fwtest::Create<ICipher>(MOSRI_ID_REPLY_CIPHER);  // as the next reply gets
    ASSERT_NE(pFresh, nullptr);
    EXPECT_TRUE(OpenWith(pFresh, c.reply, lpszKeyText).empty());
    fwtest::Factory()->ReleaseInstance(pFresh);
  }
  EXPECT_EQ(Open(ReplyTo(pending, lpszKeyText, plain, 5), lpszKeyText), plain)
      << "the request under way still opens its own reply";
}

TEST_F(CipherTest, AVerdictKeptFromOneVerificationDoesNotOpenForTheNext) {
  // A man in the middle with no key keeps reply 311 of a verification and drops the
  // connection; the next verification of the same key text, with wrong answers, is handed it.
  const char* lpszKeyText = "kept verdict";
  const Bytes questions(40, 0x09), accepted(30, 0x00), refused(30, 0x01);
  const Bytes first308 = Request(lpszKeyText);
  ASSERT_EQ(Open(ReplyTo(first308, lpszKeyText, questions, 1), lpszKeyText), questions);
  const Bytes kept311 = ReplyTo(Request(lpszKeyText), lpszKeyText, accepted, 2);

  const Bytes next308 = Request(lpszKeyText);
  ASSERT_EQ(Open(ReplyTo(next308, lpszKeyText, questions, 3), lpszKeyText), questions);
  const Bytes next310 = Request(lpszKeyText);
  EXPECT_TRUE(Open(kept311, lpszKeyText).empty()) << "the kept verdict";
  EXPECT_EQ(Open(ReplyTo(next310, lpszKeyText, refused, 4), lpszKeyText), refused)
      << "the server's verdict on the answers sent";
}

TEST_F(CipherTest, OnceAReplyOpensTheOlderRequestsOfItsKeyTextGetNoReply) {
  const char* lpszKeyText = "older requests";
  const char* lpszOtherKeyText = "older requests, another key text";
  const Bytes plain(18, 0x52);
  const Bytes other = Request(lpszOtherKeyText);
  const Bytes older = Request(lpszKeyText);
  const Bytes answered = Request(lpszKeyText);
  const Bytes newer = Request(lpszKeyText);
  ASSERT_EQ(Open(ReplyTo(answered, lpszKeyText, plain, 1), lpszKeyText), plain);
  EXPECT_TRUE(Open(ReplyTo(older, lpszKeyText, plain, 2), lpszKeyText).empty());
  EXPECT_EQ(Open(ReplyTo(newer, lpszKeyText, plain, 3), lpszKeyText), plain) << "still waiting for its reply";
  EXPECT_EQ(Open(ReplyTo(other, lpszOtherKeyText, plain, 4), lpszOtherKeyText), plain);
}

TEST_F(CipherTest, OnlyTheEightNewestRequestsOfAKeyTextCanBeAnswered) {
  const char* lpszKeyText = "nine requests";
  const Bytes plain(12, 0x21);
  std::vector<Bytes> requests;
  for (int k = 0; k < 9; ++k) requests.push_back(Request(lpszKeyText));
  EXPECT_TRUE(Open(ReplyTo(requests[0], lpszKeyText, plain), lpszKeyText).empty());
  for (int k = 1; k < 9; ++k)
    EXPECT_EQ(Open(ReplyTo(requests[k], lpszKeyText, plain), lpszKeyText), plain) << k;
}

TEST(CipherPairs, TwoComponentsWithTheSameKeyTextVerifyAtOnce) {
  // Each has its own request cipher and reply cipher; both requests are out before either
  // reply is back. Replies in the order of their requests both open; the second one first
  // leaves the first request unanswered, as the ciphers cannot tell its reply from one kept
  // back from a verification given up.
  ASSERT_NE(fwtest::Factory(), nullptr);
  const char* lpszKeyText = "Hex:0F0E0D0C0B0A09080706050403020100";
  for (bool bSecondFirst : {false, true}) {
    SCOPED_TRACE(bSecondFirst ? "the second reply first" : "the first reply first");
    ICipher* ciphers[4];
    for (int k = 0; k < 4; ++k) {
      ciphers[k] = fwtest::Create<ICipher>(k < 2 ? MOSRI_ID_REQUEST_CIPHER : MOSRI_ID_REPLY_CIPHER);
      ASSERT_NE(ciphers[k], nullptr);
    }
    Bytes replies[2], plains[2];
    for (int k = 0; k < 2; ++k) {
      const Bytes body(24, static_cast<unsigned char>(k));
      Bytes request(body.size() + 28);
      ASSERT_EQ(ciphers[k]->Transform(body.data(), 24, request.data(), 52, lpszKeyText), 52);
      plains[k] = Bytes(16, static_cast<unsigned char>(0x40 + k));
      replies[k] = ReplyTo(request, lpszKeyText, plains[k], static_cast<unsigned char>(k));
    }
    for (int n = 0; n < 2; ++n) {
      const int k = bSecondFirst ? 1 - n : n;
      const Bytes expected = bSecondFirst && k == 0 ? Bytes() : plains[k];
      EXPECT_EQ(OpenWith(ciphers[2 + k], replies[k], lpszKeyText), expected) << k;
    }
    for (int k = 0; k < 2; ++k)
      EXPECT_TRUE(OpenWith(ciphers[3 - k], replies[k], lpszKeyText).empty()) << "nor again at the other";
    for (ICipher* pCipher : ciphers) fwtest::Factory()->ReleaseInstance(pCipher);
  }
}

// What a round of fresh ciphers came to.
enum class Round { AGREED, UNANSWERED, WRONG };

// Seals with a fresh 1046 and opens a reference reply to that request with a fresh 1054, both
// for strKeyText, and checks both against the test's own blocks; then the same reply again,
// which must not open. UNANSWERED when the reply opened to nothing at both calls and wrote
// nothing (a newer request of the key text was answered in between), WRONG on any other
// difference.
Round FreshCiphersRound(const std::string& strKeyText, const Bytes& plain) {
  ICipher* pSeal = fwtest::Create<ICipher>(MOSRI_ID_REQUEST_CIPHER);
  ICipher* pOpen = fwtest::Create<ICipher>(MOSRI_ID_REPLY_CIPHER);
  Round round = Round::WRONG;
  if (pSeal && pOpen) {
    const char* lpszKeyText = strKeyText.c_str();
    const int nPlain = static_cast<int>(plain.size());
    Bytes sealed(plain.size() + 28);
    bool bVerified = false;
    const bool bSealed =
        pSeal->Transform(plain.data(), nPlain, sealed.data(), static_cast<int>(sealed.size()), lpszKeyText) ==
            static_cast<int>(sealed.size()) &&
        OpenBlock(DerivedKey(strKeyText, "request"), sealed, &bVerified) == plain && bVerified;
    const Bytes reply = ReplyTo(sealed, strKeyText, plain, 3);
    const int nReply = static_cast<int>(reply.size());
    Bytes out(plain.size(), 0xEE);
    const int nSize = bSealed ? pOpen->GetOutputSize(reply.data(), nReply, lpszKeyText) : -1;
    const int nDone = bSealed ? pOpen->Transform(reply.data(), nReply, out.data(), nPlain, lpszKeyText) : -1;
    if (nSize == 0 && nDone == 0 && out == Bytes(plain.size(), 0xEE)) round = Round::UNANSWERED;
    else if (nSize == nPlain && nDone == nPlain && out == plain &&
             pOpen->GetOutputSize(reply.data(), nReply, lpszKeyText) == 0)
      round = Round::AGREED;
  }
  if (pSeal) fwtest::Factory()->ReleaseInstance(pSeal);
  if (pOpen) fwtest::Factory()->ReleaseInstance(pOpen);
  return round;
}

TEST_F(CipherTest, ManyCiphersAtOnceEachKeepTheirOwnKey) {
  // Many ciphers alive at once, each with its own key text and so its own entry and key object
  // in the derived keys, used in turns and released out of order.
  enum { CIPHERS = 20 };
  std::vector<ICipher*> seals, opens;
  for (int k = 0; k < CIPHERS; ++k) {
    seals.push_back(fwtest::Create<ICipher>(MOSRI_ID_REQUEST_CIPHER));
    opens.push_back(fwtest::Create<ICipher>(MOSRI_ID_REPLY_CIPHER));
    ASSERT_NE(seals.back(), nullptr);
    ASSERT_NE(opens.back(), nullptr);
  }
  const Bytes plain(33, 0x61);
  for (int nRound = 0; nRound < 2; ++nRound) {
    for (int k = 0; k < CIPHERS; ++k) {
      SCOPED_TRACE(k);
      const std::string strKeyText = "key " + std::to_string(k);
      Bytes sealed(plain.size() + 28);
      ASSERT_EQ(seals[k]->Transform(plain.data(), 33, sealed.data(), 61, strKeyText.c_str()), 61);
      bool bVerified = false;
      EXPECT_EQ(OpenBlock(DerivedKey(strKeyText, "request"), sealed, &bVerified), plain);
      EXPECT_TRUE(bVerified);
      const Bytes reply = ReplyTo(sealed, strKeyText, plain, 5);
      EXPECT_EQ(opens[k]->GetOutputSize(reply.data(), 61, strKeyText.c_str()), 33);
    }
    // Every other one goes, and a fresh one takes its place.
    for (int k = nRound; k < CIPHERS; k += 2) {
      fwtest::Factory()->ReleaseInstance(seals[k]);
      fwtest::Factory()->ReleaseInstance(opens[k]);
      ASSERT_EQ(FreshCiphersRound("between " + std::to_string(k), plain), Round::AGREED);
      seals[k] = fwtest::Create<ICipher>(MOSRI_ID_REQUEST_CIPHER);
      opens[k] = fwtest::Create<ICipher>(MOSRI_ID_REPLY_CIPHER);
      ASSERT_NE(seals[k], nullptr);
      ASSERT_NE(opens[k], nullptr);
    }
  }
  for (int k = 0; k < CIPHERS; ++k) {
    fwtest::Factory()->ReleaseInstance(seals[k]);
    fwtest::Factory()->ReleaseInstance(opens[k]);
  }
}

enum { THREADS = 4, ROUNDS = 100 };
struct Rounds {
  int nUnanswered;
  int nWrong;
};

// FreshCiphersRound on THREADS threads at once, ROUNDS rounds each, with the key text
// keyTextOf(thread, round).
Rounds RoundsOnThreads(std::string (*keyTextOf)(int nThread, int nRound)) {
  std::atomic<int> nUnanswered{0}, nWrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([t, keyTextOf, &nUnanswered, &nWrong] {
      for (int k = 0; k < ROUNDS; ++k) {
        const Bytes plain(static_cast<size_t>(1 + k % 50), static_cast<unsigned char>(t));
        const Round round = FreshCiphersRound(keyTextOf(t, k), plain);
        if (round == Round::UNANSWERED) ++nUnanswered;
        if (round == Round::WRONG) ++nWrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  return Rounds{nUnanswered.load(), nWrong.load()};
}

TEST(CipherThreads, CiphersOnSeveralThreadsAtOnce) {
  // Ciphers share the platform's providers (Windows), the derived keys and their key objects,
  // and the table of request nonces: each reply opens at most once, and only for its own
  // request. On one key text for all, a round goes unanswered when another thread's newer
  // request had its reply open between this round's request and its reply.
  ASSERT_NE(fwtest::Factory(), nullptr);
  const Rounds own = RoundsOnThreads(
      [](int t, int k) { return "thread " + std::to_string(t) + " round " + std::to_string(k); });
  EXPECT_EQ(own.nWrong, 0) << "a key text each";
  EXPECT_EQ(own.nUnanswered, 0) << "a key text each";
  const Rounds shared = RoundsOnThreads([](int, int) { return std::string("one key text on all threads"); });
  EXPECT_EQ(shared.nWrong, 0) << "one key text for all";
  EXPECT_LT(shared.nUnanswered, THREADS * ROUNDS) << "the first reply to open had no newer one before it";
}

TEST_F(CipherTest, UnusableArgumentsGiveZero) {
  const Bytes plain(10, 1);
  Bytes out(100);
  EXPECT_EQ(m_pSeal->GetOutputSize(plain.data(), 10, nullptr), 0);
  EXPECT_EQ(m_pSeal->GetOutputSize(nullptr, 10, "k"), 0);
  EXPECT_EQ(m_pSeal->GetOutputSize(plain.data(), -1, "k"), 0);
  EXPECT_EQ(m_pSeal->Transform(plain.data(), 10, out.data(), 37, "k"), 0) << "output too small";
  EXPECT_EQ(m_pSeal->Transform(plain.data(), 10, nullptr, 38, "k"), 0);
  const Bytes sealed = Seal(plain, "k");
  EXPECT_EQ(m_pOpen->Transform(sealed.data(), static_cast<int>(sealed.size()), out.data(), 9, "k"), 0);
}

}  // namespace
