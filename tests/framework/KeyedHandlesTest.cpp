// The idle keyed handles behind the AES-GCM ciphers of both targets: a handle is taken back only
// for the very key it holds (else it is keyed anew), the newest of that key first, and the oldest
// makes room when too many are idle. Fake handles show which one comes back and what it holds.
#include <gtest/gtest.h>

#include <ctype.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/crypto/KeyedHandles.h"

namespace {

using mosfact::AES256_KEY_BYTES;
using mosfact::IDLE_KEYED_HANDLES;
using Key = std::vector<uint8_t>;

// Key 'A'..'Z': every byte the letter; a lower-case letter is its upper-case key with only the
// last byte changed.
Key KeyOf(char c) {
  Key key(AES256_KEY_BYTES, static_cast<uint8_t>(toupper(c)));
  if (islower(c)) key.back() ^= 0x01;
  return key;
}

struct Step {
  char op;     // 'k' keeps handle h with the key, 't' takes one for the key
  int h;       // the handle kept; for 't' the handle expected (0: none)
  char key;
  int nOut;    // 'k': the handle expected to make room (0: none); 't': 1 when it comes back keyed
};

struct PoolCase {
  const char* lpszName;
  std::vector<Step> steps;
};

std::vector<PoolCase> PoolCases() {
  std::vector<Step> full;
  for (int h = 1; h <= IDLE_KEYED_HANDLES; ++h) full.push_back({'k', h, static_cast<char>('A' + h - 1), 0});
  std::vector<Step> overflow = full;
  overflow.push_back({'k', 9, 'Z', 1});   // the oldest, keyed with A, makes room
  overflow.push_back({'t', 2, 'A', 0});   // A is gone: the oldest left is keyed anew
  overflow.push_back({'t', 9, 'Z', 1});
  overflow.push_back({'k', 10, 'Y', 0});  // room again
  return {
      {"none idle", {{'t', 0, 'A', 0}}},
      {"the same key comes back keyed", {{'k', 1, 'A', 0}, {'t', 1, 'A', 1}, {'t', 0, 'A', 0}}},
      {"a key one bit apart does not match", {{'k', 1, 'A', 0}, {'t', 1, 'a', 0}}},
      {"no match: the oldest, to be keyed anew", {{'k', 1, 'A', 0}, {'k', 2, 'B', 0}, {'t', 1, 'C', 0}, {'t', 2, 'C', 0}}},
      {"the newest of a key first, the others stay",
       {{'k', 1, 'A', 0}, {'k', 2, 'B', 0}, {'k', 3, 'A', 0}, {'t', 3, 'A', 1}, {'t', 1, 'A', 1}, {'t', 2, 'B', 1}}},
      {"too many idle: the oldest makes room", overflow},
  };
}

TEST(IdleKeyedHandles, TakesTheHandleOfTheKeyElseTheOldestAndDropsTheOldest) {
  for (const PoolCase& c : PoolCases()) {
    SCOPED_TRACE(c.lpszName);
    mosfact::IdleKeyedHandles<int> idle;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      SCOPED_TRACE("step " + std::to_string(i));
      const Key key = KeyOf(step.key);
      if (step.op == 'k') {
        EXPECT_EQ(idle.Keep(step.h, key.data()), step.nOut);
      } else {
        bool bKeyed = true;
        EXPECT_EQ(idle.Take(key.data(), &bKeyed), step.h);
        EXPECT_EQ(bKeyed, step.nOut == 1);
      }
    }
  }
}

// A fake platform: handles that remember their key; a key can be refused. Each test has a kind
// of its own, so its own idle handles.
struct FakeHandle {
  int nId;
  Key key;  // empty: not keyed
};

template <int N>
struct FakeKind {
  struct Counts {
    int nMade = 0, nKeyed = 0;
    std::vector<int> destroyed;
    Key refused;
  };
  static Counts& Of() {
    static Counts counts;
    return counts;
  }
  typedef FakeHandle* Handle;
  static Handle Make() { return new FakeHandle{++Of().nMade, Key()}; }
  static bool SetKey(Handle h, const uint8_t* pKey) {
    ++Of().nKeyed;
    h->key.assign(pKey, pKey + AES256_KEY_BYTES);
    return h->key != Of().refused;
  }
  static void Destroy(Handle h) {
    Of().destroyed.push_back(h->nId);
    delete h;
  }
};

// Handles borrowed many at once, in every order: each one holds the key it was opened with; a
// key is set only when no idle handle holds it, a handle made only when none is idle.
TEST(KeyedHandle, EachBorrowedHandleHoldsItsKeyAndIdleOnesAreReused) {
  using FakeKeyed = mosfact::KeyedHandle<FakeKind<1>>;
  FakeKind<1>::Counts& counts = FakeKind<1>::Of();
  const std::string keys = "ABACBDEFGHIJ";  // 12 at once, more than are ever kept idle
  for (int nRound = 0; nRound < 3; ++nRound) {
    SCOPED_TRACE(nRound);
    const int nMade = counts.nMade, nKeyed = counts.nKeyed;
    std::vector<std::unique_ptr<FakeKeyed>> handles;
    for (char c : keys) {
      handles.emplace_back(new FakeKeyed);
      ASSERT_TRUE(handles.back()->Open(KeyOf(c).data()));
      EXPECT_EQ(handles.back()->Get()->key, KeyOf(c)) << c;
    }
    if (nRound == 0) {
      EXPECT_EQ(counts.nMade - nMade, 12);
      EXPECT_EQ(counts.nKeyed - nKeyed, 12);
    } else {
      // The idle ones are the last IDLE_KEYED_HANDLES given back; the rest are made and keyed.
      EXPECT_EQ(counts.nMade - nMade, 12 - IDLE_KEYED_HANDLES);
    }
    const size_t nDestroyed = counts.destroyed.size();
    if (nRound % 2 == 0) {
      while (!handles.empty()) handles.pop_back();
    } else {
      for (std::unique_ptr<FakeKeyed>& pHandle : handles) pHandle.reset();
    }
    EXPECT_EQ(counts.destroyed.size() - nDestroyed, 12u - IDLE_KEYED_HANDLES);
  }

  // Now idle: the same key again sets no key and makes no handle.
  const int nMade = counts.nMade, nKeyed = counts.nKeyed;
  FakeKeyed again;
  ASSERT_TRUE(again.Open(KeyOf('A').data()));
  EXPECT_EQ(again.Get()->key, KeyOf('A'));
  EXPECT_EQ(counts.nMade, nMade);
  EXPECT_EQ(counts.nKeyed, nKeyed);
}

TEST(KeyedHandle, ARefusedKeyLeavesNoHandleAndNothingIdle) {
  FakeKind<2>::Counts& counts = FakeKind<2>::Of();
  counts.refused = KeyOf('R');
  mosfact::KeyedHandle<FakeKind<2>> handle;
  ASSERT_TRUE(handle.Open(KeyOf('Q').data()));
  const int nId = handle.Get()->nId;
  EXPECT_FALSE(handle.Open(KeyOf('R').data())) << "Q goes back idle, is taken and keyed with R, which fails";
  EXPECT_EQ(handle.Get(), nullptr);
  EXPECT_EQ(counts.destroyed.back(), nId) << "the refused handle is closed, not kept";
  handle.Close();  // nothing borrowed: nothing given back

  ASSERT_TRUE(handle.Open(KeyOf('Q').data()));
  EXPECT_NE(handle.Get()->nId, nId);
  EXPECT_EQ(handle.Get()->key, KeyOf('Q'));
}

}  // namespace
