// The table of derived keys behind the ciphers: it gives what DeriveKey gives for every label
// and key text, keeps the key texts used most recently within its bound, and wipes what it
// drops; its leases seal with the key of their entry, however many are held at once, and keep
// their entry from being dropped.
#include <gtest/gtest.h>

#include <ctype.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "WatchedMemory.h"
#include "framework/crypto/AesGcm.h"
#include "framework/crypto/DerivedKeys.h"

namespace {

using mosfact::DerivedKeys;
using mosfact::GcmKey;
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
  const Case cases[] = {{"Hex:00112233", "request"},
                        {"Hex:00112233", "reply"},
                        {"Hex:00112233", "recorded nonces"},
                        {"Hex:44556677", "request"},
                        {"c", "ab"},
                        {"bc", "a"},
                        {"", "request"}};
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

// The tag of a fixed message sealed under key; empty when it cannot be sealed.
Bytes TagOf(GcmKey* pKey) {
  const uint8_t nonce[mosfact::GCM_NONCE_BYTES] = {7};
  const uint8_t plain[20] = {1, 2, 3};
  uint8_t body[sizeof plain];
  Bytes tag(mosfact::GCM_TAG_BYTES);
  if (!pKey || !pKey->Seal(nonce, nullptr, 0, plain, sizeof plain, body, tag.data())) return Bytes();
  return tag;
}

Bytes TagUnder(const Bytes& key) {
  GcmKey gcm;
  EXPECT_TRUE(gcm.Set(key.data()));
  return TagOf(&gcm);
}

// Leases held many at once, of the same entries too, given back in every order: each seals with
// its own entry's key, never with a key object another entry gave back.
TEST(DerivedKeys, EachLeaseSealsWithTheKeyOfItsEntry) {
  DerivedKeys keys;
  const std::string pattern = "ABACBDEFGHIJaAbB";  // upper case: "request", lower case: "reply"
  auto textOf = [](char c) { return std::string("Hex:lease ") + static_cast<char>(toupper(c)); };
  auto labelOf = [](char c) { return isupper(c) ? "request" : "reply"; };
  for (int nRound = 0; nRound < 3; ++nRound) {
    SCOPED_TRACE(nRound);
    std::vector<std::unique_ptr<DerivedKeys::Lease>> leases;
    for (char c : pattern) {
      leases.emplace_back(new DerivedKeys::Lease);
      ASSERT_TRUE(keys.Borrow(textOf(c).c_str(), labelOf(c), *leases.back())) << c;
    }
    for (size_t k = 0; k < pattern.size(); ++k)
      EXPECT_EQ(TagOf(leases[k]->Key()), TagUnder(Derived(textOf(pattern[k]).c_str(), labelOf(pattern[k]))))
          << pattern[k] << " at " << k;
    // Given back newest first, oldest first, and every other one first.
    std::vector<size_t> order;
    for (size_t k = 0; k < leases.size(); ++k) order.push_back(nRound == 0 ? leases.size() - 1 - k : k);
    if (nRound == 2) std::stable_partition(order.begin(), order.end(), [](size_t k) { return k % 2 == 0; });
    for (size_t k : order) {
      leases[k]->End();
      EXPECT_FALSE(leases[k]->Held());
      EXPECT_EQ(leases[k]->Key(), nullptr);
    }
  }
  EXPECT_EQ(size_t{12}, keys.Size()) << "A to J with \"request\", a and b with \"reply\"";
}

TEST(DerivedKeys, ALeaseEndsWhatItHeldAndHoldsNothingWithoutAKeyText) {
  DerivedKeys keys;
  DerivedKeys::Lease lease;
  ASSERT_TRUE(keys.Borrow("Hex:first", "request", lease));
  ASSERT_TRUE(keys.Borrow("Hex:second", "reply", lease));
  EXPECT_EQ(TagOf(lease.Key()), TagUnder(Derived("Hex:second", "reply")));
  EXPECT_FALSE(keys.Borrow(nullptr, "request", lease));
  EXPECT_FALSE(lease.Held());
  EXPECT_EQ(lease.Key(), nullptr);
  ASSERT_TRUE(keys.Borrow("Hex:first", "request", lease)) << "the entry took its key object back";
  EXPECT_EQ(TagOf(lease.Key()), TagUnder(Derived("Hex:first", "request")));
}

// An entry a lease holds stays however many others come; once the lease has ended it goes as the
// oldest, wiped.
TEST(DerivedKeys, ALeasedEntryStaysUntilTheLeaseEnds) {
  WatchedMemory memory;
  {
    DerivedKeys keys(memory);
    const std::string held = KeyText(0), next = KeyText(1);
    DerivedKeys::Lease lease;
    ASSERT_TRUE(keys.Borrow(held.c_str(), "request", lease));
    FromTable(keys, next.c_str(), "request");
    for (int k = 2; k <= DerivedKeys::MAX_ENTRIES; ++k) FromTable(keys, KeyText(k).c_str(), "request");

    EXPECT_EQ(size_t{DerivedKeys::MAX_ENTRIES}, keys.Size());
    EXPECT_TRUE(memory.Holds(Derived(held.c_str(), "request"))) << "held by the lease: not dropped";
    EXPECT_FALSE(memory.Holds(Derived(next.c_str(), "request"))) << "the oldest not held went instead";
    EXPECT_EQ(TagOf(lease.Key()), TagUnder(Derived(held.c_str(), "request")));

    lease.End();
    FromTable(keys, KeyText(DerivedKeys::MAX_ENTRIES + 1).c_str(), "request");
    EXPECT_FALSE(memory.Holds(Derived(held.c_str(), "request")));
    EXPECT_EQ(size_t{DerivedKeys::MAX_ENTRIES}, keys.Size());
    EXPECT_EQ(0, memory.Dirty());
    // The key object of a dropped entry serves the entry that took its place.
    ASSERT_TRUE(keys.Borrow(KeyText(DerivedKeys::MAX_ENTRIES + 1).c_str(), "request", lease));
    EXPECT_EQ(TagOf(lease.Key()),
              TagUnder(Derived(KeyText(DerivedKeys::MAX_ENTRIES + 1).c_str(), "request")));
  }
  EXPECT_EQ(0u, memory.Live());
  EXPECT_EQ(0, memory.Dirty());
}

}  // namespace
