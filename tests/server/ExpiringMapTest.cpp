// The map of lapsing entries: what a prune keeps and which key is the oldest, once entries were
// erased or put again and left their old places behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/store/ExpiringMap.h"

using namespace authsrv;

namespace {

struct Step {
  char op;  // 'p' put, 'e' erase, 'o' drop the oldest, 'x' prune
  int nKey;
  uint64_t nAt;  // put: until when; prune: now
};

struct Case {
  const char* pszName;
  std::vector<Step> steps;
  std::string strLeft;  // the keys left after the steps, in the order they lapse
};

// The keys in the order they lapse, taken out with Oldest and Erase.
std::string Drain(ExpiringMap<int, int>& map) {
  std::string keys;
  while (const int* pKey = map.Oldest()) {
    keys += std::to_string(*pKey);
    map.Erase(*pKey);
  }
  return keys;
}

}  // namespace

TEST(ExpiringMap, KeepsWhatIsLiveAfterErasesAndPutsAgain) {
  const Case cases[] = {
      {"a prune drops what is due", {{'p', 1, 10}, {'p', 2, 20}, {'x', 0, 15}}, "2"},
      {"one due at the prune's time goes", {{'p', 1, 10}, {'x', 0, 10}}, ""},
      {"put again, it lives to its later time",
       {{'p', 1, 10}, {'p', 2, 20}, {'p', 1, 30}, {'x', 0, 15}},
       "21"},
      {"put again for the same time", {{'p', 1, 10}, {'e', 1, 0}, {'p', 1, 10}, {'x', 0, 9}}, "1"},
      {"erased in the middle", {{'p', 1, 10}, {'p', 2, 20}, {'p', 3, 30}, {'e', 2, 0}, {'x', 0, 20}}, "3"},
      {"erased, then put after the others",
       {{'p', 1, 10}, {'p', 2, 20}, {'e', 1, 0}, {'p', 1, 30}, {'x', 0, 5}},
       "21"},
      {"the oldest skips what was erased",
       {{'p', 1, 10}, {'p', 2, 20}, {'p', 3, 30}, {'e', 1, 0}, {'o', 0, 0}, {'x', 0, 25}},
       "3"},
      {"a prune after the oldest was taken",
       {{'p', 1, 10}, {'p', 2, 20}, {'o', 0, 0}, {'p', 3, 30}, {'x', 0, 20}},
       "3"},
      {"everything erased, then new puts",
       {{'p', 1, 10}, {'e', 1, 0}, {'p', 2, 20}, {'p', 3, 30}, {'x', 0, 25}},
       "3"},
  };
  for (const Case& c : cases) {
    ExpiringMap<int, int> map;
    for (const Step& s : c.steps) {
      if (s.op == 'p') map.Put(s.nKey, s.nKey * 100, s.nAt);
      else if (s.op == 'e') map.Erase(s.nKey);
      else if (s.op == 'o') map.Erase(*map.Oldest());
      else map.Prune(s.nAt);
    }
    EXPECT_EQ(map.Size(), c.strLeft.size()) << c.pszName;
    for (char key : c.strLeft) {
      const int* pValue = map.Find(key - '0');
      EXPECT_TRUE(pValue && *pValue == (key - '0') * 100) << c.pszName << ": key " << key;
    }
    EXPECT_EQ(Drain(map), c.strLeft) << c.pszName;
    EXPECT_TRUE(map.Empty()) << c.pszName;
  }
}
