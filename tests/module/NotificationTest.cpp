// The unload notification sent when ComponentMap becomes empty, against the test factory.
#include <string>
#include <vector>

#include "ModuleFixture.h"
#include "TestText.h"
#include "support/DebugCapture.h"
#include "testfactory/TestFactoryLibrary.h"

namespace moduletest {
namespace {

constexpr int kLoudId = 4100;  // any ID but 361: its last release notifies

// Runs the module code inside the test program, with a made-up module handle that is only passed
// on and compared.
class NotificationTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ASSERT_NE(nullptr, m_factory.Handle()) << "the test factory did not load";
    SetFactoryHandleOfModule(m_factory.Handle());
    SetModuleHandleOfModule(kModule);
    // Must follow ModuleTest::SetUp, which empties the path.
    SetRegistryPath("C:\\game\\Mosri.ini");
  }
  void TearDown() override {
    // The base class releases left-over components first, while the factory is still loaded. The
    // handle is then cleared, because the module's state outlives this fixture and its factory
    // library.
    ModuleTest::TearDown();
    SetFactoryHandleOfModule(nullptr);
  }
  std::vector<std::string> Notifications() {
    return TestFactoryJournal(m_factory.Control(), {"NotifyModuleCanUnload"});
  }

  const HMODULE kModule = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x7000));
  mosri_test::TestFactoryLibrary m_factory;
};

TEST_F(NotificationTest, TheLastReleaseNotifiesWithTheModuleHandle) {
  IComponent* pFirst = MakeListed<kLoudId>();
  IComponent* pSecond = MakeListed<kLoudId>();
  pFirst->Release(0);
  EXPECT_EQ(0u, Notifications().size());
  pSecond->Release(0);
  // The filter also lets release calls through, so their absence here shows that the module makes
  // none.
  EXPECT_EQ((std::vector<std::string>{"CreateInstance(361,C:\\game\\Mosri.ini)", "SetAutoFree(361,1)",
                                      "NotifyModuleCanUnload"}),
            TestFactoryJournal(m_factory.Control(),
                               {"CreateInstance", "SetAutoFree", "Notify", "Release", "ReleaseInstance"}))
      << "the factory instance is left to the factory's own free-all step";
  EXPECT_EQ(kModule, m_factory->LastNotifiedModule());
}

TEST_F(NotificationTest, ReleasingTheFactoryIdLastDoesNotNotify) {
  // The map becomes empty here too, but the ID of the removed component is the factory's own,
  // which suppresses the notification.
  MakeListed<kQuietId>()->Release(0);
  EXPECT_EQ(0u, Notifications().size());
}

TEST_F(NotificationTest, RemovingAnUnlistedAddressFromAnEmptyMapStillNotifies) {
  IComponent* pUnlisted = reinterpret_cast<IComponent*>(static_cast<uintptr_t>(0x4321));
  mosri_test::DebugCapture capture;
  // The address is reported as unlisted, but the map is empty afterwards and the second argument
  // is 1, so the notification still goes out.
  RemoveLiveComponent(pUnlisted, 1);
  EXPECT_EQ(UnlistedRemovalLines(pUnlisted), capture.Lines());
  EXPECT_EQ(1u, Notifications().size());
  RemoveLiveComponent(pUnlisted, 0);
  EXPECT_EQ(1u, Notifications().size()) << "notify false";
}

TEST_F(NotificationTest, NoFactoryInstanceMeansNoNotification) {
  // The factory now refuses its own component, so there is nothing to notify through. The release
  // itself must still complete and leave the map empty.
  m_factory->RefuseComponent(MOSRI_ID_FACTORY, 1);
  MakeListed<kLoudId>()->Release(0);
  EXPECT_EQ(0u, Notifications().size());
  EXPECT_EQ(0, LiveComponentCount());
}

}  // namespace
}  // namespace moduletest
