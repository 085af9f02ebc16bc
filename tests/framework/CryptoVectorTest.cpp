// The ciphers' primitives of this target (libgcrypt on Linux, CNG on Windows) against published
// known answers: the AES-256 cases of the GCM definition with 96-bit nonces, RFC 4231's
// HMAC-SHA256 cases (in one call and through a key kept for many messages), and the keys the
// ciphers derive from a key text.
#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "GcmBlocks.h"
#include "framework/crypto/AesGcm.h"
#include "framework/crypto/Crypto.h"

namespace {

using fwtest::Bytes;
using fwtest::Hex;
using namespace mosfact;

// Takes the characters without the terminating zero. strlen stops at the first zero byte, so input
// with embedded zeros has to come from Hex or a Bytes constructor instead.
Bytes Text(const char* lpsz) { return Bytes(lpsz, lpsz + strlen(lpsz)); }

// The length of lpszMac decides how much of the MAC is compared: 64 hex digits check all 32 bytes,
// the 32 digits of case 5 check the first 16.
struct HmacCase {
  const char* lpszName;
  Bytes key;
  Bytes data;
  const char* lpszMac;  // case 5 gives only the first 128 bits
};

// The HmacKey tests also pick cases by position: [0] and [1] are compared over the whole MAC, so a
// truncated case must not move into either place.
std::vector<HmacCase> Rfc4231Cases() {
  const std::string strData7 =
      "This is a test using a larger than block-size key and a larger than block-size data. The key "
      "needs to be hashed before being used by the HMAC algorithm.";
  return {
      {"1", Bytes(20, 0x0b), Text("Hi There"),
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"2: a key shorter than the output", Text("Jefe"), Text("what do ya want for nothing?"),
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"3", Bytes(20, 0xaa), Bytes(50, 0xdd),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {"4", Hex("0102030405060708090a0b0c0d0e0f10111213141516171819"), Bytes(50, 0xcd),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {"5: truncated", Bytes(20, 0x0c), Text("Test With Truncation"), "a3b6167473100ee06e0c796c2955552b"},
      {"6: a key longer than the block", Bytes(131, 0xaa),
       Text("Test Using Larger Than Block-Size Key - Hash Key First"),
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {"7: key and data longer than the block", Bytes(131, 0xaa), Text(strData7.c_str()),
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
}

// n must not exceed mac.size(), or the end iterator runs past the buffer. The callers pass the
// length of the expected value, which is at most a full MAC.
Bytes Leading(const Bytes& mac, size_t n) { return Bytes(mac.begin(), mac.begin() + static_cast<long>(n)); }

TEST(HmacSha256, Rfc4231Cases) {
  for (const HmacCase& c : Rfc4231Cases()) {
    SCOPED_TRACE(c.lpszName);
    // Full size even for the truncated case: the whole MAC is computed, and only the comparison is
    // cut.
    Bytes mac(HMAC_SHA256_BYTES);
    ASSERT_TRUE(HmacSha256(c.key.data(), c.key.size(), c.data.data(), c.data.size(), mac.data()));
    const Bytes expected = Hex(c.lpszMac);
    EXPECT_EQ(Leading(mac, expected.size()), expected);
  }
}

// A key made once gives each message its own MAC, however the message is cut into parts and
// whatever the messages before it were.
TEST(HmacKey, EveryMessageInAnyPartsAfterAnyOther) {
  const std::vector<HmacCase> cases = Rfc4231Cases();
  for (const HmacCase& c : cases) {
    SCOPED_TRACE(c.lpszName);
    HmacKey key;
    ASSERT_TRUE(key.Set(c.key.data(), c.key.size()));
    const Bytes expected = Hex(c.lpszMac);
    // Both ends are included, so the first or the second part can be empty. "Hi There" has 8 bytes
    // and gives 9 cuts, from 0+8 to 8+0; at the last one the pointer is one past the end with
    // length 0.
    for (size_t nCut = 0; nCut <= c.data.size(); ++nCut) {
      // An unfinished message of other bytes first: the new one starts from the key alone.
      ASSERT_TRUE(key.Begin());
      ASSERT_TRUE(key.Add(c.key.data(), c.key.size()));
      Bytes mac(HMAC_SHA256_BYTES);
      ASSERT_TRUE(key.Begin());
      ASSERT_TRUE(key.Add(c.data.data(), nCut));
      // An empty part with a null pointer has to be accepted in mid-message and must leave the MAC
      // as it was.
      ASSERT_TRUE(key.Add(nullptr, 0));
      ASSERT_TRUE(key.Add(c.data.data() + nCut, c.data.size() - nCut));
      ASSERT_TRUE(key.Finish(mac.data()));
      EXPECT_EQ(Leading(mac, expected.size()), expected) << "cut at " << nCut;
    }
  }
}

TEST(HmacKey, NothingWithoutAKeyOrAMessageBegun) {
  // This case has a full-length MAC, so the result can be compared without Leading.
  const HmacCase c = Rfc4231Cases()[1];
  Bytes mac(HMAC_SHA256_BYTES);
  HmacKey key;
  EXPECT_FALSE(key.Ready());
  EXPECT_FALSE(key.Begin());
  EXPECT_FALSE(key.Finish(mac.data()));
  ASSERT_TRUE(key.Set(c.key.data(), c.key.size()));
  EXPECT_FALSE(key.Add(c.data.data(), c.data.size())) << "no message begun";
  EXPECT_FALSE(key.Finish(mac.data())) << "no message begun";
  ASSERT_TRUE(key.Begin());
  ASSERT_TRUE(key.Add(c.data.data(), c.data.size()));
  ASSERT_TRUE(key.Finish(mac.data()));
  // Also shows that the calls refused before Begin left nothing behind in the message.
  EXPECT_EQ(mac, Hex(c.lpszMac));
  EXPECT_FALSE(key.Add(c.data.data(), c.data.size())) << "finished: the next message needs a Begin";
  EXPECT_FALSE(key.Finish(mac.data()));

  // Another key replaces the first; after Clear there is none.
  const HmacCase other = Rfc4231Cases()[0];
  // Set is called over a key already in use, with no Clear between. The && chain below runs Begin,
  // Add and Finish in that order and stops at the first that fails.
  ASSERT_TRUE(key.Set(other.key.data(), other.key.size()));
  ASSERT_TRUE(key.Begin() && key.Add(other.data.data(), other.data.size()) && key.Finish(mac.data()));
  EXPECT_EQ(mac, Hex(other.lpszMac));
  key.Clear();
  EXPECT_FALSE(key.Ready());
  EXPECT_FALSE(key.Begin());
}

// The expected keys are fixed values, so a change to the derivation shows up here even if sealing
// and opening still agree with each other. The same key text must give different keys for
// "request" and "reply".
TEST(KeyDerivation, EachDirectionHasTheHmacOfItsLabelUnderTheKeyText) {
  struct Case {
    const char* lpszKeyText;
    const char* lpszLabel;
    const char* lpszKey;
  } cases[] = {
      {"Hex:00112233445566778899AABBCCDDEEFF", "request",
       "5a54a3f6ec5b92df4a8fb7045487684dd8b7e73f64886062d68ac15afaa055e6"},
      {"Hex:00112233445566778899AABBCCDDEEFF", "reply",
       "e1a69ff4597e8e3b4a806232eb8da5b72794d265a8af70a69f617c4bc4fbbed3"},
      {"", "request", "4291cfc334aa15bc57dc633eff080082f22d21ccdc54e54de86bc2ee561dbac8"},
      {"", "reply", "d5dc08ba3260752c4f32c036c1fcf70f3a2485ad1b16deee7c07892000acf7c7"},
      // Code page 936 bytes: the key text is taken as bytes, not as characters.
      {"\xb2\xe2\xca\xd4", "request", "bd42ca63cbcc7448790fb9887ff839c6f4f542e4eeace5b16b3dc25be5c5f4f0"},
      // Up to the terminator: what follows it is not part of the key text.
      {"reply key text\0ignored", "reply",
       "f30e1321c42d32bcaa66a4d63b8ad9b39353e475c8e3e126c81217cea3f75a77"},
  };
  for (const Case& c : cases) {
    // std::string stops at the first zero byte too, so the last case is traced as "reply key text
    // / reply".
    SCOPED_TRACE(std::string(c.lpszKeyText) + " / " + c.lpszLabel);
    Bytes key(AES256_KEY_BYTES);
    ASSERT_TRUE(DeriveKey(c.lpszKeyText, c.lpszLabel, key.data()));
    EXPECT_EQ(key, Hex(c.lpszKey));
  }
  Bytes key(AES256_KEY_BYTES);
  // Null is not the same as an empty key text: "" derives a key in the table above, null is
  // refused.
  EXPECT_FALSE(DeriveKey(nullptr, "request", key.data()));
}

// plain and cipher have the same length in each case, as GCM does not pad; the tests size their
// output buffers by that.
struct GcmCase {
  const char* lpszName;
  Bytes key, nonce, aad, plain, cipher, tag;
};

// Other tests take cases 14, 15 and 16 by position, as [1], [2] and [3], so a new case belongs at
// the end.
std::vector<GcmCase> PublishedGcmCases() {
  const Bytes key = Hex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
  const Bytes nonce = Hex("cafebabefacedbaddecaf888");
  const Bytes plain =
      Hex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
          "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255");
  // Case 16 reuses these 64 bytes without the last 4, leaving three full blocks and one of 12
  // bytes. The shorter ciphertext is a plain prefix because GCM encrypts in counter mode; only the
  // tag has to be given anew.
  const Bytes cipher =
      Hex("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
          "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad");
  return {
      {"13: empty plaintext", Bytes(32, 0), Bytes(12, 0), Bytes(), Bytes(), Bytes(),
       Hex("530f8afbc74536b9a963b4f1c4cb738b")},
      {"14: one block", Bytes(32, 0), Bytes(12, 0), Bytes(), Bytes(16, 0),
       Hex("cea7403d4d606b6e074ec5d3baf39d18"), Hex("d0d1c8a799996bf0265b98b5d48ab919")},
      {"15: four blocks", key, nonce, Bytes(), plain, cipher, Hex("b094dac5d93471bdec1a502270e3cc6c")},
      {"16: associated data, a partial last block", key, nonce,
       Hex("feedfacedeadbeeffeedfacedeadbeefabaddad2"), Bytes(plain.begin(), plain.end() - 4),
       Bytes(cipher.begin(), cipher.end() - 4), Hex("76fc6ece0f4e1768cddf8853bb2d551b")},
  };
}

TEST(Gcm, SealsAndOpensThePublishedCases) {
  for (const GcmCase& c : PublishedGcmCases()) {
    SCOPED_TRACE(c.lpszName);
    GcmKey key;
    ASSERT_TRUE(key.Set(c.key.data()));
    Bytes out(c.plain.size()), tag(GCM_TAG_BYTES);
    ASSERT_TRUE(key.Seal(c.nonce.data(), c.aad.data(), c.aad.size(), c.plain.data(), c.plain.size(),
                         out.data(), tag.data()));
    EXPECT_EQ(out, c.cipher);
    EXPECT_EQ(tag, c.tag);

    // Filled with 0xEE because the plaintext of case 14 is all zeros: in a zeroed buffer, an Open
    // that wrote nothing would pass.
    Bytes opened(c.cipher.size(), 0xEE);
    ASSERT_TRUE(key.Open(c.nonce.data(), c.aad.data(), c.aad.size(), c.cipher.data(), c.cipher.size(),
                         c.tag.data(), opened.data()));
    EXPECT_EQ(opened, c.plain);
  }
}

TEST(Gcm, AnyChangeFailsTheTagAndNothingIsWritten) {
  for (const GcmCase& c : PublishedGcmCases()) {
    struct Change {
      const char* lpszName;
      GcmCase block;
    };
    // Four intact copies, each then altered in one input only, so a failure to open has a single
    // cause. Case 13 ends with four changes, 14 and 15 with five, 16 with six.
    std::vector<Change> changes(4, Change{"", c});
    changes[0].lpszName = "tag";
    // The last byte, so that a comparison of fewer than 16 tag bytes would be noticed.
    changes[0].block.tag[15] ^= 0x01;
    changes[1].lpszName = "nonce";
    changes[1].block.nonce[0] ^= 0x80;
    changes[2].lpszName = "key";
    changes[2].block.key[31] ^= 0x01;
    changes[3].lpszName = "associated data added or dropped";
    // Zero bytes are the hard case: a leading zero block leaves GCM's running hash at zero, so
    // only the length that goes into the tag tells them from no associated data.
    changes[3].block.aad = c.aad.empty() ? Bytes(12, 0) : Bytes();
    // An empty ciphertext has no last byte to change. In case 16 that byte lies in the partial
    // block.
    if (!c.cipher.empty()) {
      changes.push_back(Change{"ciphertext", c});
      changes.back().block.cipher.back() ^= 0x01;
    }
    if (!c.aad.empty()) {
      changes.push_back(Change{"associated data", c});
      changes.back().block.aad[3] ^= 0x10;
    }
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(c.lpszName) + ", changed: " + change.lpszName);
      const GcmCase& b = change.block;
      GcmKey key;
      ASSERT_TRUE(key.Set(b.key.data()));
      Bytes opened(b.cipher.size(), 0xEE);
      EXPECT_FALSE(key.Open(b.nonce.data(), b.aad.data(), b.aad.size(), b.cipher.data(), b.cipher.size(),
                            b.tag.data(), opened.data()));
      // A failed Open must overwrite the whole output with zeros; a buffer left untouched would
      // still hold 0xEE and fail here.
      EXPECT_EQ(opened, Bytes(b.cipher.size(), 0)) << "no unverified plaintext is left behind";
    }
  }
}

TEST(Gcm, OneKeyServesManyMessagesUntilItIsReplacedOrCleared) {
  const std::vector<GcmCase> cases = PublishedGcmCases();
  const GcmCase& c15 = cases[2];
  const GcmCase& c16 = cases[3];
  GcmKey key;
  Bytes out(c15.plain.size()), tag(GCM_TAG_BYTES);
  EXPECT_FALSE(key.Ready());
  EXPECT_FALSE(
      key.Seal(c15.nonce.data(), nullptr, 0, c15.plain.data(), c15.plain.size(), out.data(), tag.data()))
      << "no key yet";

  // Cases 15 and 16 share one key, so this single Set serves all three messages below.
  ASSERT_TRUE(key.Set(c15.key.data()));
  // Nothing of one message carries over into the next: associated data, length, tag.
  for (const GcmCase* pCase : {&c16, &c15, &c16}) {
    SCOPED_TRACE(pCase->lpszName);
    Bytes body(pCase->plain.size());
    ASSERT_TRUE(key.Seal(pCase->nonce.data(), pCase->aad.data(), pCase->aad.size(), pCase->plain.data(),
                         pCase->plain.size(), body.data(), tag.data()));
    EXPECT_EQ(body, pCase->cipher);
    EXPECT_EQ(tag, pCase->tag);
  }

  const GcmCase& c14 = cases[1];
  ASSERT_TRUE(key.Set(c14.key.data()));
  Bytes body(c14.plain.size());
  ASSERT_TRUE(
      key.Seal(c14.nonce.data(), nullptr, 0, c14.plain.data(), c14.plain.size(), body.data(), tag.data()));
  EXPECT_EQ(tag, c14.tag) << "the new key, not the old one";

  key.Clear();
  EXPECT_FALSE(key.Ready());
  EXPECT_FALSE(
      key.Seal(c14.nonce.data(), nullptr, 0, c14.plain.data(), c14.plain.size(), body.data(), tag.data()));
  // Refilled so that the zeros expected below can only come from Open, which clears its output
  // even when it has no key.
  body.assign(body.size(), 0xEE);
  EXPECT_FALSE(key.Open(c14.nonce.data(), nullptr, 0, c14.cipher.data(), c14.cipher.size(), c14.tag.data(),
                        body.data()));
  EXPECT_EQ(body, Bytes(body.size(), 0));
}

// Keys come and go in every order, many of them at once: each one seals with its own key, never
// with one another key left behind.
TEST(Gcm, ManyKeysAtOnceEachSealWithTheirOwnKey) {
  const std::vector<GcmCase> cases = PublishedGcmCases();
  const GcmCase& c14 = cases[1];  // the all-zero key
  const GcmCase& c15 = cases[2];
  Bytes other(AES256_KEY_BYTES);
  // All keys of a round are gone before the next begins, so rounds 1 to 3 make theirs after
  // releases in one order or the other.
  for (int nRound = 0; nRound < 4; ++nRound) {
    SCOPED_TRACE(nRound);
    std::vector<std::unique_ptr<GcmKey>> keys;
    for (int k = 0; k < 12; ++k) {
      keys.emplace_back(new GcmKey);
      // k = 0, 3, 6, 9 take the key of case 15, k = 1, 4, 7, 10 the all-zero key, and the rest a
      // filler key.
      const GcmCase* pCase = k % 3 == 0 ? &c15 : k % 3 == 1 ? &c14 : nullptr;
      // Fillers run from 3 (round 0, k = 2) to 60 (round 3, k = 11): they fit a byte, never repeat
      // and are never the all-zero key.
      other.assign(other.size(), static_cast<uint8_t>(nRound * 16 + k + 1));
      ASSERT_TRUE(keys.back()->Set(pCase ? pCase->key.data() : other.data()));
    }
    for (int k = 0; k < 12; ++k) {
      // The filler keys have no known answer; they are there only to lie between the others.
      if (k % 3 == 2) continue;
      const GcmCase& c = k % 3 == 0 ? c15 : c14;
      Bytes body(c.plain.size()), tag(GCM_TAG_BYTES);
      ASSERT_TRUE(
          keys[k]->Seal(c.nonce.data(), nullptr, 0, c.plain.data(), c.plain.size(), body.data(), tag.data()));
      EXPECT_EQ(tag, c.tag) << "key " << k;
    }
    // Given back newest first in even rounds, oldest first in odd ones.
    if (nRound % 2 == 0) {
      while (!keys.empty()) keys.pop_back();
    } else {
      // Reset one by one because the order in which a vector destroys its elements is not
      // something to rely on.
      for (std::unique_ptr<GcmKey>& pKey : keys) pKey.reset();
    }
  }
}

}  // namespace
