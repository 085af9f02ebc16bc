// The component base: IComponent operations, Release with deferred deletion under the call
// guard, the dll-safe flag, the misuse traps, GetDLLRegistry and ReleaseSubComponent.
#include <string.h>

#include <string>

#include "ModuleFixture.h"
#include "support/DebugCapture.h"
#include "support/TrapCatcher.h"

namespace moduletest {

// Tests the component base in process. Each test makes a component, usually through MakeListed,
// which also enters it in the module's map, then releases it and reads the shutdown and deletion
// counts in g_Lifecycle. SetUp resets those counts. TearDown releases whatever is in lstLeftOver
// and then expects an empty map, so a test either releases its component itself or leaves it in
// that list, since a second release would reach a deleted object.
Lifecycle g_Lifecycle;

namespace {

using CQuiet = CTestComponent<kQuietId>;

TEST_F(ModuleTest, BaseOperationsAnswer) {
  IComponent* pComponent = CTestComponent<4321>::Create();
  EXPECT_EQ(4321, pComponent->GetComponentID());
  EXPECT_EQ(1, pComponent->GetVersion());
  EXPECT_EQ(0, pComponent->GetAutoFree());
  pComponent->SetAutoFree(5);
  EXPECT_EQ(5, pComponent->GetAutoFree());
  pComponent->Reserved1();
  pComponent->Reserved2();
  pComponent->Reserved3();
  // A listed quiet component keeps the map from becoming empty, so that releasing this one
  // sends no unload notification.
  m_lstLeftOver.push_back(MakeListed<kQuietId>());
  SetLiveComponent(pComponent, 4321, 0);
  pComponent->Release(0);
  EXPECT_EQ(1, g_Lifecycle.nDeletions);
}

TEST_F(ModuleTest, ReleaseOutsideAnOperationDeletesAtOnce) {
  CQuiet* pComponent = MakeListed<kQuietId>();
  ASSERT_EQ(1, LiveComponentCount());
  pComponent->Release(0);
  EXPECT_EQ(1, g_Lifecycle.nShutdowns);
  EXPECT_EQ(1, g_Lifecycle.nDeletions);
  EXPECT_EQ(0, LiveComponentCount());
}

TEST_F(ModuleTest, ReleaseInsideAGuardedOperationDeletesWhenTheOutermostReturns) {
  CQuiet* pComponent = MakeListed<kQuietId>();
  // The release comes at call depth 2. The inner return brings the depth down to 1, and only the
  // outer return, which reaches 0, deletes. pComponent must not be used after this block.
  pComponent->Guarded([&] {
    pComponent->Guarded([&] {
      pComponent->Release(0);
      // Shut down at once, still usable.
      EXPECT_EQ(1, g_Lifecycle.nShutdowns);
      EXPECT_EQ(0, pComponent->Alive());
      pComponent->Release(0);  // a second release changes nothing
      EXPECT_EQ(1, g_Lifecycle.nShutdowns);
    });
    EXPECT_EQ(0, g_Lifecycle.nDeletions) << "deleted before the outermost operation returned";
    EXPECT_EQ(1, LiveComponentCount()) << "a pending release stays listed";
    EXPECT_EQ(1, pComponent->CallDepth());
  });
  EXPECT_EQ(1, g_Lifecycle.nShutdowns);
  EXPECT_EQ(1, g_Lifecycle.nDeletions);
  EXPECT_EQ(0, LiveComponentCount());
}

TEST_F(ModuleTest, ReleaseFromTheShutdownOperationDoesNotRecurse) {
  CQuiet* pComponent = MakeListed<kQuietId>();
  // The hook runs inside the shutdown that the outer Release has started. Without a check for a
  // release under way, the two would call each other without end; both counts staying at 1 show
  // that the nested call does nothing.
  g_Lifecycle.fnOnShutdown = [&] { pComponent->Release(0); };
  pComponent->Release(0);
  EXPECT_EQ(1, g_Lifecycle.nShutdowns);
  EXPECT_EQ(1, g_Lifecycle.nDeletions);
  EXPECT_EQ(0, LiveComponentCount());
}

TEST_F(ModuleTest, DllSafeFlagZeroMakesReleaseDoNothing) {
  CQuiet* pComponent = MakeListed<kQuietId>();
  // The refused release leaves the pointer valid, so the same component can be released again once
  // the flag is back at 1.
  SetDllSafe(0);
  pComponent->Release(0);
  EXPECT_EQ(0, g_Lifecycle.nShutdowns);
  EXPECT_EQ(1, pComponent->Alive());
  EXPECT_EQ(1, LiveComponentCount());
  pComponent->Guarded([] {});  // still fully working, no trap
  SetDllSafe(1);
  pComponent->Release(0);
  EXPECT_EQ(1, g_Lifecycle.nDeletions);
  EXPECT_EQ(0, LiveComponentCount());
}

TEST_F(ModuleTest, GuardOnAReleasedComponentTraps) {
  CQuiet* pComponent = MakeListed<kQuietId>();
  mosri_test::TrapCatcher traps;
  mosri_test::DebugCapture capture;
  pComponent->Guarded([&] {
    // The outer operation keeps the object in memory, so the inner one meets a component that is
    // released but not yet deleted.
    pComponent->Release(0);
    bool bRan = false;
    pComponent->Guarded([&] { bRan = true; });
    EXPECT_TRUE(bRan) << "the operation runs after the trap";
    EXPECT_EQ(1, traps.Count());
  });
  // Still 1: the deletion at the end of the outer operation adds no trap, because the component
  // was shut down first.
  EXPECT_EQ(1, traps.Count());
  EXPECT_EQ(1, g_Lifecycle.nDeletions);
  EXPECT_EQ("", capture.Text()) << "misuse writes nothing";
}

TEST_F(ModuleTest, DeletingALiveComponentDirectlyTraps) {
  mosri_test::TrapCatcher traps;
  // The struct has a public destructor, which lets the test delete the object without going
  // through Release.
  struct CDeletable : CQuiet {
    ~CDeletable() override = default;
  };
  // Not listed: the object is deleted behind the module's back.
  IComponent* pComponent = new CDeletable;
  delete static_cast<CDeletable*>(pComponent);
  EXPECT_EQ(1, traps.Count());
  EXPECT_EQ(1, g_Lifecycle.nDeletions);
}

TEST_F(ModuleTest, GetDLLRegistryCopiesThePathOrTheRegistryPath) {
  CQuiet* pComponent = MakeListed<kQuietId>();
  m_lstLeftOver.push_back(pComponent);
  SetRegistryPath("C:\\game\\Mosri.ini");
  char szOut[32];

  strcpy(szOut, "before");
  pComponent->GetDLLRegistry("D:\\other.ini", szOut, sizeof szOut);
  EXPECT_STREQ("D:\\other.ini", szOut);
  pComponent->GetDLLRegistry("", szOut, sizeof szOut);
  EXPECT_STREQ("C:\\game\\Mosri.ini", szOut);
  pComponent->GetDLLRegistry(nullptr, szOut, sizeof szOut);
  EXPECT_STREQ("C:\\game\\Mosri.ini", szOut);

  strcpy(szOut, "before");
  pComponent->GetDLLRegistry("0123456789", szOut, 10);  // one too long
  EXPECT_STREQ("before", szOut);
  pComponent->GetDLLRegistry(nullptr, szOut, 0);
  pComponent->GetDLLRegistry(nullptr, nullptr, 10);
  EXPECT_STREQ("before", szOut);
}

TEST_F(ModuleTest, RegistryPathKeepsAtMost259Characters) {
  CQuiet* pComponent = MakeListed<kQuietId>();
  m_lstLeftOver.push_back(pComponent);
  char szOut[400];
  const std::string str259(259, 'p');
  SetRegistryPath(str259.c_str());
  pComponent->GetDLLRegistry(nullptr, szOut, sizeof szOut);
  EXPECT_EQ(str259, szOut);

  const std::string str260(260, 'q');
  for (const char* lpszBad : {static_cast<const char*>(nullptr), str260.c_str()}) {
    SetRegistryPath(str259.c_str());
    SetRegistryPath(lpszBad);
    strcpy(szOut, "before");
    pComponent->GetDLLRegistry(nullptr, szOut, sizeof szOut);
    EXPECT_STREQ("", szOut);
  }
}

TEST_F(ModuleTest, ReleaseSubComponentReleasesAndEmptiesTheField) {
  // A null address and a null field both give 0; only a real release gives 1.
  EXPECT_EQ(0, CQuiet::ReleaseSubComponent(static_cast<ITestComponent**>(nullptr)));
  ITestComponent* pField = nullptr;
  EXPECT_EQ(0, CQuiet::ReleaseSubComponent(&pField));

  pField = MakeListed<kQuietId>();
  EXPECT_EQ(1, CQuiet::ReleaseSubComponent(&pField));
  EXPECT_EQ(nullptr, pField);
  EXPECT_EQ(1, g_Lifecycle.nDeletions);
  EXPECT_EQ(0, LiveComponentCount());
}

}  // namespace
}  // namespace moduletest
