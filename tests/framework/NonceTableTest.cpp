// The table of request nonces behind the reply cipher, on a clock the test sets: the order it
// offers nonces in, what using one up drops, its bounds (per key text, by age, in all) and that
// nothing it lets go of stays readable in its memory.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "WatchedMemory.h"
#include "framework/crypto/NonceTable.h"

namespace {

using mosfact::NonceTable;
using Bytes = std::vector<uint8_t>;

DWORD g_dwNow = 0;
DWORD ControlledClock() { return g_dwNow; }

// Patterns that cannot turn up in a pointer or a tick count by chance.
Bytes KeyId(int k) {
  Bytes id(NonceTable::KEY_ID_BYTES, 0xC3);
  id[0] = static_cast<uint8_t>(k);
  id[1] = static_cast<uint8_t>(k >> 8);
  return id;
}
Bytes Nonce(int k) {
  Bytes nonce(mosfact::GCM_NONCE_BYTES, 0x5A);
  nonce[0] = static_cast<uint8_t>(k);
  nonce[1] = static_cast<uint8_t>(k >> 8);
  return nonce;
}

// The nonces the table offers for a key id, newest first, none of them taken.
std::vector<Bytes> Offered(NonceTable& table, const Bytes& id) {
  std::vector<Bytes> offered;
  EXPECT_FALSE(table.UseFirst(id.data(), [&](const uint8_t* pNonce) {
    offered.emplace_back(pNonce, pNonce + mosfact::GCM_NONCE_BYTES);
    return false;
  }));
  return offered;
}

// Takes that nonce when the table offers it.
bool Use(NonceTable& table, const Bytes& id, const Bytes& nonce) {
  return table.UseFirst(
      id.data(), [&](const uint8_t* pNonce) { return memcmp(pNonce, nonce.data(), nonce.size()) == 0; });
}

class NonceTableTest : public ::testing::Test {
 protected:
  void SetUp() override { g_dwNow = 0xFFFE0000u; }  // close to the wrap of the tick count
  void Record(const Bytes& id, const Bytes& nonce) { ASSERT_TRUE(m_table.Record(id.data(), nonce.data())); }
  NonceTable m_table{&ControlledClock};
};

TEST_F(NonceTableTest, OffersTheNoncesOfAKeyTextNewestFirstAndEachOnce) {
  for (int k = 1; k <= 3; ++k) Record(KeyId(1), Nonce(k));
  Record(KeyId(2), Nonce(4));
  EXPECT_EQ(Offered(m_table, KeyId(1)), (std::vector<Bytes>{Nonce(3), Nonce(2), Nonce(1)}));
  EXPECT_EQ(Offered(m_table, KeyId(2)), std::vector<Bytes>{Nonce(4)});
  EXPECT_TRUE(Offered(m_table, KeyId(3)).empty()) << "a key text that sealed nothing";

  EXPECT_TRUE(Use(m_table, KeyId(1), Nonce(1)));
  EXPECT_FALSE(Use(m_table, KeyId(1), Nonce(1))) << "used up";
  EXPECT_FALSE(Use(m_table, KeyId(2), Nonce(2))) << "filed under another key text";
  EXPECT_EQ(Offered(m_table, KeyId(1)), (std::vector<Bytes>{Nonce(3), Nonce(2)}));
  EXPECT_EQ(m_table.Size(), 3u);
}

TEST_F(NonceTableTest, ANonceUsedUpTakesTheOlderOnesOfItsKeyTextWithIt) {
  // A reply kept back for an older request must not open once a newer one was answered.
  struct Case {
    const char* lpszName;
    int nUsed;  // of the nonces 1 (oldest) to 4
    std::vector<Bytes> left;
  } cases[] = {
      {"the oldest", 1, {Nonce(4), Nonce(3), Nonce(2)}},
      {"one in the middle", 3, {Nonce(4)}},
      {"the newest", 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszName);
    NonceTable used(&ControlledClock);
    ASSERT_TRUE(used.Record(KeyId(2).data(), Nonce(0).data()));  // older than all of key 1
    for (int k = 1; k <= 4; ++k) ASSERT_TRUE(used.Record(KeyId(1).data(), Nonce(k).data()));
    ASSERT_TRUE(used.Record(KeyId(3).data(), Nonce(5).data()));
    ASSERT_TRUE(Use(used, KeyId(1), Nonce(c.nUsed)));
    EXPECT_EQ(Offered(used, KeyId(1)), c.left);
    EXPECT_EQ(Offered(used, KeyId(2)), std::vector<Bytes>{Nonce(0)}) << "other key texts keep theirs";
    EXPECT_EQ(Offered(used, KeyId(3)), std::vector<Bytes>{Nonce(5)});
    EXPECT_EQ(used.Size(), c.left.size() + 2) << "dropped, not only hidden";
  }
}

TEST_F(NonceTableTest, KeepsTheEightNewestOfEachKeyText) {
  Record(KeyId(2), Nonce(100));
  for (int k = 1; k <= 10; ++k) Record(KeyId(1), Nonce(k));
  std::vector<Bytes> newest;
  for (int k = 10; k > 2; --k) newest.push_back(Nonce(k));
  EXPECT_EQ(Offered(m_table, KeyId(1)), newest);
  EXPECT_EQ(Offered(m_table, KeyId(2)), std::vector<Bytes>{Nonce(100)}) << "other key texts keep theirs";
}

TEST_F(NonceTableTest, ANonceLivesFor120Seconds) {
  struct Case {
    const char* lpszName;
    DWORD dwLater;  // after the first record; a second one comes 60 s after the first
    std::vector<Bytes> offered;
  } cases[] = {
      {"at once", 0, {Nonce(1)}},
      {"just before 120 s, across the wrap", 119999, {Nonce(2), Nonce(1)}},
      {"at 120 s", 120000, {Nonce(2)}},
      {"at 180 s", 180000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszName);
    NonceTable aged(&ControlledClock);
    const DWORD dwStart = 0xFFFF0000u;  // 65.5 s before the wrap
    g_dwNow = dwStart;
    ASSERT_TRUE(aged.Record(KeyId(1).data(), Nonce(1).data()));
    if (c.dwLater >= 60000) {
      g_dwNow = dwStart + 60000;
      ASSERT_TRUE(aged.Record(KeyId(1).data(), Nonce(2).data()));
    }
    g_dwNow = dwStart + c.dwLater;
    EXPECT_EQ(Offered(aged, KeyId(1)), c.offered);
    EXPECT_EQ(aged.Size(), c.offered.size()) << "expired ones are gone, not only hidden";
  }
}

TEST_F(NonceTableTest, HoldsAtMostItsTotalAndLetsTheOldestGo) {
  Record(KeyId(0), Nonce(0));  // the oldest, alone under its key text
  const int nKeys = NonceTable::MAX_ENTRIES / NonceTable::PER_KEY;
  for (int k = 1; k <= nKeys; ++k)
    for (int n = 0; n < NonceTable::PER_KEY; ++n) {
      if (k == nKeys && n == NonceTable::PER_KEY - 1) break;  // the table is then full
      Record(KeyId(k), Nonce(n));
    }
  ASSERT_EQ(m_table.Size(), static_cast<size_t>(NonceTable::MAX_ENTRIES));
  EXPECT_EQ(Offered(m_table, KeyId(0)).size(), 1u);

  Record(KeyId(nKeys + 1), Nonce(1));
  EXPECT_EQ(m_table.Size(), static_cast<size_t>(NonceTable::MAX_ENTRIES));
  EXPECT_TRUE(Offered(m_table, KeyId(0)).empty()) << "the oldest of all went";
  Record(KeyId(nKeys + 1), Nonce(2));
  EXPECT_EQ(Offered(m_table, KeyId(1)).size(), static_cast<size_t>(NonceTable::PER_KEY - 1))
      << "then the next oldest";
  EXPECT_EQ(Offered(m_table, KeyId(nKeys + 1)), (std::vector<Bytes>{Nonce(2), Nonce(1)}));
}

TEST(NonceTableMemory, WhatTheTableDropsIsNotLeftInItsMemory) {
  const Bytes id = KeyId(0x7E7E);
  const Bytes nonce = Nonce(0x6D6D);
  struct Case {
    const char* lpszName;
    void (*drop)(NonceTable& table, const Bytes& id, const Bytes& nonce);
    bool bKeyIdStays;  // the key text still has nonces filed
  } cases[] = {
      {"used up", [](NonceTable& t, const Bytes& i, const Bytes& n) { EXPECT_TRUE(Use(t, i, n)); }, false},
      {"older than one used up",
       [](NonceTable& t, const Bytes& i, const Bytes&) {
         ASSERT_TRUE(t.Record(i.data(), Nonce(2).data()));
         EXPECT_TRUE(Use(t, i, Nonce(2)));
       },
       false},
      {"expired",
       [](NonceTable& t, const Bytes&, const Bytes&) {
         g_dwNow += NonceTable::MAX_AGE_MS;
         ASSERT_TRUE(t.Record(KeyId(2).data(), Nonce(2).data()));
       },
       false},
      {"pushed out by newer ones of its key text",
       [](NonceTable& t, const Bytes& i, const Bytes&) {
         for (int k = 0; k < NonceTable::PER_KEY; ++k) ASSERT_TRUE(t.Record(i.data(), Nonce(k).data()));
       },
       true},
      {"pushed out by the total",
       [](NonceTable& t, const Bytes&, const Bytes&) {
         for (int k = 0; k < NonceTable::MAX_ENTRIES; ++k)
           ASSERT_TRUE(t.Record(KeyId(k / NonceTable::PER_KEY).data(), Nonce(k).data()));
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszName);
    g_dwNow = 1000;
    WatchedMemory memory;
    {
      NonceTable table(&ControlledClock, memory);
      ASSERT_TRUE(table.Record(KeyId(1).data(), Nonce(1).data()));  // the table is not left empty
      ASSERT_TRUE(table.Record(id.data(), nonce.data()));
      ASSERT_TRUE(memory.Holds(id) && memory.Holds(nonce)) << "the watch sees the table's memory";
      c.drop(table, id, nonce);
      EXPECT_FALSE(memory.Holds(nonce));
      EXPECT_EQ(memory.Holds(id), c.bKeyIdStays);
    }
    EXPECT_EQ(memory.Live(), 0u) << "the table gives everything back when it goes";
    EXPECT_EQ(memory.Dirty(), 0) << "and every block it gives back is wiped";
  }
}

}  // namespace
