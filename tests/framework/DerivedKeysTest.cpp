// The table of derived keys behind the ciphers: it gives what DeriveKey gives for every label
// and key text, keeps the key texts used most recently within its bound, and wipes what it
// drops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WatchedMemory.h"
#include "framework/crypto/AesGcm.h"
#include "framework/crypto/DerivedKeys.h"

namespace {

using mosfact::DerivedKeys;
using Bytes = std::vector<uint8_t>;

Bytes Derived(const char* lpszKeyText, const char* lpszLabel) {
  Bytes key(mosfact::AES256_KEY_BYTES);
  EXPECT_TRUE(mosfact::DeriveKey(lpszKeyText, lpszLabel, key.data()));
  return key;
}

Bytes FromTable(DerivedKeys& keys, const char* lpszKeyText, const char* lpszLabel) {
  Bytes key(mosfact::AES256_KEY_BYTES);
  EXPECT_TRUE(keys.Derive(lpszKeyText, lpszLabel, key.data())) << lpszKeyText << " / " << lpszLabel;
  return key;
}

std::string KeyText(int k) { return "Hex:" + std::to_string(100000 + k); }

TEST(DerivedKeys, GivesTheDerivedKeyOfEachLabelAndKeyText) {
  struct Case {
    const char* lpszKeyText;
    const char* lpszLabel;
  };
  // Pairs whose label and key text run together the same way ("ab"+"c", "a"+"bc") must not
  // share an entry.
  const Case cases[] = {{"Hex:00112233", "request"}, {"Hex:00112233", "reply"},
                        {"Hex:00112233", "recorded nonces"}, {"Hex:44556677", "request"},
                        {"c", "ab"}, {"bc", "a"}, {"", "request"}};
  DerivedKeys keys;
  for (int round = 0; round < 2; ++round) {  // derived, then from the table
    for (const Case& c : cases)
      EXPECT_EQ(Derived(c.lpszKeyText, c.lpszLabel), FromTable(keys, c.lpszKeyText, c.lpszLabel))
          << "round " << round << ": " << c.lpszKeyText << " / " << c.lpszLabel;
  }
  EXPECT_EQ(sizeof cases / sizeof cases[0], keys.Size());
  uint8_t key[mosfact::AES256_KEY_BYTES];
  EXPECT_FALSE(keys.Derive(nullptr, "request", key));
}

TEST(DerivedKeys, DropsTheLeastRecentlyUsedAndWipesIt) {
  WatchedMemory memory;
  {
    DerivedKeys keys(memory);
    const std::string first = KeyText(0), second = KeyText(1);
    FromTable(keys, first.c_str(), "request");
    FromTable(keys, second.c_str(), "request");
    for (int k = 2; k < DerivedKeys::MAX_ENTRIES; ++k) FromTable(keys, KeyText(k).c_str(), "request");
    FromTable(keys, first.c_str(), "request");  // used again: the second is now the oldest
    const std::string extra = KeyText(DerivedKeys::MAX_ENTRIES);
    FromTable(keys, extra.c_str(), "request");

    EXPECT_EQ(size_t{DerivedKeys::MAX_ENTRIES}, keys.Size());
    EXPECT_TRUE(memory.Holds(Derived(first.c_str(), "request")));
    EXPECT_FALSE(memory.Holds(Derived(second.c_str(), "request")));
    EXPECT_TRUE(memory.Holds(Derived(extra.c_str(), "request")));
    EXPECT_EQ(0, memory.Dirty());
    // A dropped key text is derived again, and pushes out the next oldest.
    EXPECT_EQ(Derived(second.c_str(), "request"), FromTable(keys, second.c_str(), "request"));
    EXPECT_FALSE(memory.Holds(Derived(KeyText(2).c_str(), "request")));
    EXPECT_EQ(size_t{DerivedKeys::MAX_ENTRIES}, keys.Size());
  }
  EXPECT_EQ(0u, memory.Live());
  EXPECT_EQ(0, memory.Dirty());
}

}  // namespace
