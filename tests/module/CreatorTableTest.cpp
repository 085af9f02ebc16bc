// The creator table, from empty to full. A suite of its own: the table only ever grows.
#include <vector>

#include <gtest/gtest.h>

#include "module/ModuleHost.h"

namespace {

IComponent* CreateA() { return nullptr; }
IComponent* CreateB() { return nullptr; }

std::vector<int> Ids() {
  std::vector<int> ids(static_cast<size_t>(CopyComponentIds(nullptr, 0)), -1);
  CopyComponentIds(ids.data(), static_cast<unsigned int>(ids.size()));
  return ids;
}

TEST(CreatorTable, FromEmptyToFull) {
  EXPECT_EQ(0, CopyComponentIds(nullptr, 0));
  EXPECT_EQ(nullptr, FindCreator(1250));

  RegisterCreator(0, &CreateA);    // ID 0: ignored
  RegisterCreator(1250, nullptr);  // no creator: ignored
  EXPECT_EQ(0, CopyComponentIds(nullptr, 0));

  RegisterCreator(1250, &CreateA);
  RegisterCreator(1250, &CreateB);  // a second entry for the ID, never found
  RegisterCreator(-3, &CreateB);
  EXPECT_EQ((std::vector<int>{1250, 1250, -3}), Ids());
  EXPECT_EQ(&CreateA, FindCreator(1250));
  EXPECT_EQ(&CreateB, FindCreator(-3));
  EXPECT_EQ(nullptr, FindCreator(0));

  int nId = -1;
  EXPECT_EQ(3, CopyComponentIds(&nId, 1));
  EXPECT_EQ(1250, nId);
  EXPECT_EQ(3, CopyComponentIds(nullptr, 5)) << "a null array gets nothing written";

  for (int nNext = 10000; CopyComponentIds(nullptr, 0) < MOSRI_MAX_CREATORS; ++nNext)
    RegisterCreator(nNext, &CreateA);
  RegisterCreator(77, &CreateB);  // the table is full: ignored
  EXPECT_EQ(MOSRI_MAX_CREATORS, CopyComponentIds(nullptr, 0));
  EXPECT_EQ(nullptr, FindCreator(77));
  EXPECT_EQ(&CreateA, FindCreator(10000 + MOSRI_MAX_CREATORS - 4));
}

}  // namespace
