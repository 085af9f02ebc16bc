// The compare and the wipe behind every secret the ciphers hold: a difference in any byte,
// whether in a whole machine word or in the bytes after the last one, is found, and a wipe
// reaches every byte and no further.
#include <gtest/gtest.h>

#include <vector>

#include "framework/crypto/SecretBytes.h"

namespace {

TEST(SecretBytes, SameBytesFindsADifferenceAtEveryPositionOfEveryLength) {
  for (size_t n = 0; n <= 41; ++n) {
    std::vector<uint8_t> a(n + 1), b(n + 1);
    for (size_t i = 0; i < n; ++i) a[i] = b[i] = static_cast<uint8_t>(0x5A + i);
    a[n] = 1;  // beyond the length: never compared
    b[n] = 2;
    EXPECT_TRUE(mosfact::SameBytes(a.data(), b.data(), n)) << n;
    for (size_t i = 0; i < n; ++i) {
      for (uint8_t bit : {0x01, 0x80}) {
        b[i] ^= bit;
        EXPECT_FALSE(mosfact::SameBytes(a.data(), b.data(), n)) << "length " << n << ", byte " << i;
        b[i] ^= bit;
      }
    }
  }
}

TEST(SecretBytes, SameBytesTakesUnalignedBuffers) {
  const uint8_t bytes[] = {9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
  const uint8_t shifted[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
  EXPECT_TRUE(mosfact::SameBytes(bytes + 1, shifted, sizeof shifted));
  EXPECT_FALSE(mosfact::SameBytes(bytes, shifted, sizeof shifted));
}

TEST(SecretBytes, WipeZeroesExactlyTheBytesAsked) {
  for (size_t nFrom : {0, 1, 3, 8}) {
    for (size_t n : {0, 1, 7, 8, 9, 33}) {
      std::vector<uint8_t> bytes(nFrom + n + 2, 0xEE);
      mosfact::Wipe(bytes.data() + nFrom, n);
      for (size_t i = 0; i < bytes.size(); ++i) {
        const bool bWiped = i >= nFrom && i < nFrom + n;
        EXPECT_EQ(bWiped ? 0 : 0xEE, bytes[i]) << "from " << nFrom << ", " << n << " bytes, byte " << i;
      }
    }
  }
}

TEST(SecretBytes, EqualsTellsLengthsAndBytesApart) {
  mosfact::SecretBytes held;
  held.Assign("key text", 8);
  EXPECT_TRUE(held.Equals("key text", 8));
  EXPECT_FALSE(held.Equals("key texT", 8));
  EXPECT_FALSE(held.Equals("key tex", 7));
  EXPECT_FALSE(held.Equals("key text!", 9));
  held.Clear();
  EXPECT_TRUE(held.Equals("", 0));
}

}  // namespace
