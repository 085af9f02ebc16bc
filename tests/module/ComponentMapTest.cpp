// ComponentMap: listing and removal, MosriDllFreeMap's walk, the leak report.
#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ModuleFixture.h"
#include "TestText.h"
#include "support/DebugCapture.h"

namespace moduletest {
namespace {

using CQuiet = CTestComponent<kQuietId>;

// n listed quiet components in ascending address order.
std::vector<CQuiet*> MakeSorted(int n) {
  std::vector<CQuiet*> components;
  // The index serves as creator ID. After the sort it no longer tells a component's position in
  // the vector.
  for (int i = 0; i < n; ++i) components.push_back(MakeListed<kQuietId>(static_cast<unsigned>(i)));
  std::sort(components.begin(), components.end(), [](CQuiet* a, CQuiet* b) {
    // Compares the IComponent addresses, as those are what the map lists. The casts to uintptr_t
    // are needed because < on pointers to unrelated objects has no specified result.
    return reinterpret_cast<uintptr_t>(static_cast<IComponent*>(a)) <
           reinterpret_cast<uintptr_t>(static_cast<IComponent*>(b));
  });
  return components;
}

TEST_F(ModuleTest, FreeMapReleasesOnlyAutoFreeComponents) {
  std::vector<CQuiet*> components = MakeSorted(3);
  components[0]->SetAutoFree(1);
  components[2]->SetAutoFree(7);
  FreeAutoFreeComponents();
  EXPECT_EQ(2, g_Lifecycle.nDeletions);
  EXPECT_EQ(1, LiveComponentCount());
  EXPECT_EQ(1, components[1]->Alive());
  m_lstLeftOver.push_back(components[1]);
}

TEST_F(ModuleTest, FreeMapWithDllSafeZeroReleasesNothing) {
  std::vector<CQuiet*> components = MakeSorted(2);
  for (CQuiet* pComponent : components) pComponent->SetAutoFree(1);
  // Nothing leaves the map during this walk, so it has to move on by itself to reach the end.
  SetDllSafe(0);
  FreeAutoFreeComponents();
  EXPECT_EQ(0, g_Lifecycle.nShutdowns);
  EXPECT_EQ(2, LiveComponentCount());
  SetDllSafe(1);
  FreeAutoFreeComponents();
  EXPECT_EQ(2, g_Lifecycle.nDeletions);
  EXPECT_EQ(0, LiveComponentCount());
}

TEST_F(ModuleTest, FreeMapOnAnEmptyMapDoesNothing) {
  mosri_test::DebugCapture capture;
  FreeAutoFreeComponents();
  EXPECT_EQ(0, LiveComponentCount());
  EXPECT_EQ("", capture.Text());
}

TEST_F(ModuleTest, FreeMapSurvivesAReleaseThatTakesOtherComponentsAlong) {
  std::vector<CQuiet*> components = MakeSorted(3);
  for (CQuiet* pComponent : components) pComponent->SetAutoFree(1);
  // The first one's shutdown releases the last one: the walk's next entry goes too.
  bool bFirst = true;
  g_Lifecycle.fnOnShutdown = [&] {
    if (bFirst) {
      // Cleared before the nested release, because that release shuts down components[2] and so
      // runs this same hook again.
      bFirst = false;
      components[2]->Release(0);
    }
  };
  FreeAutoFreeComponents();
  EXPECT_EQ(3, g_Lifecycle.nDeletions);
  EXPECT_EQ(0, LiveComponentCount());
}

TEST_F(ModuleTest, APendingReleaseStaysListedAndFreeMapMovesPastIt) {
  std::vector<CQuiet*> components = MakeSorted(2);
  for (CQuiet* pComponent : components) pComponent->SetAutoFree(1);
  // The guard holds components[0] at call depth 1. The walk deletes components[1] at once but only
  // shuts this one down, which leaves one entry until the guarded call returns.
  components[0]->Guarded([&] {
    FreeAutoFreeComponents();
    EXPECT_EQ(1, LiveComponentCount()) << "the running component stays listed";
    EXPECT_EQ(0, components[0]->Alive());
  });
  EXPECT_EQ(0, LiveComponentCount());
  EXPECT_EQ(2, g_Lifecycle.nDeletions);
}

TEST_F(ModuleTest, ListingTheSameAddressAgainReplacesTheEntry) {
  CQuiet* pComponent = MakeListed<kQuietId>(1);
  // The entry made with creator ID 1 is overwritten: the count stays 1 and the report shows
  // 0x00000009.
  SetLiveComponent(pComponent, kQuietId, 9);
  EXPECT_EQ(1, LiveComponentCount());
  mosri_test::DebugCapture capture;
  ReportLeaks();
  EXPECT_TRUE(capture.Contains(Printf("CreatorID:0x%08x ", 9u))) << capture.Text();
  pComponent->Release(0);
}

TEST_F(ModuleTest, RemovingAnUnlistedAddressWritesTwoLines) {
  CQuiet* pKeep = MakeListed<kQuietId>();  // the map stays non-empty: no notification
  m_lstLeftOver.push_back(pKeep);
  IComponent* pUnlisted = reinterpret_cast<IComponent*>(static_cast<uintptr_t>(0x1234));
  mosri_test::DebugCapture capture;
  RemoveLiveComponent(pUnlisted, 1);
  EXPECT_EQ(UnlistedRemovalLines(pUnlisted), capture.Lines());
  EXPECT_EQ(1, LiveComponentCount());
}

TEST_F(ModuleTest, LeakReportListsEveryEntryInAddressOrder) {
  {
    mosri_test::DebugCapture capture;
    ReportLeaks();
    EXPECT_EQ("", capture.Text()) << "nothing listed, nothing written";
  }
  const std::vector<LeakedComponent> leaks = {{CQuiet::Create(), 1250, 0u}, {CQuiet::Create(), -2, 0xABCDu}};
  for (const LeakedComponent& leak : leaks) {
    SetLiveComponent(leak.pComponent, leak.nComponentId, leak.nCreatorId);
    m_lstLeftOver.push_back(leak.pComponent);
  }
  const std::vector<std::string> expected = LeakReportLines(leaks);

  mosri_test::DebugCapture capture;
  ReportLeaks();
  EXPECT_EQ(expected, capture.Lines());
  EXPECT_EQ('\n', capture.Text().back());
  EXPECT_EQ(2, LiveComponentCount()) << "leaks are neither released nor removed";
}

}  // namespace
}  // namespace moduletest
