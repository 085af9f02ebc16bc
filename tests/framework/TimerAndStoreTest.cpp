// The timer (ticks from the pump only) and the root-path store over the component registry.
#include <gtest/gtest.h>

#include <string>

#include "FrameworkFixture.h"
#include "mosri/Registry.h"
#include "mosri/Timer.h"
#include "support/TempDir.h"

namespace {

// Two fixtures drive components made by the framework's factory. The timer tests hand a sink to a
// timer, pump events and read back what the sink counted; the sink can also stop or release the
// timer from within its own tick. The store tests write a registry file into a temporary folder,
// create a store over it, open a key and query the root path through that key. Whatever a test
// creates goes back to the factory once: in TearDown, or earlier with a flag or null pointer that
// keeps TearDown from releasing it again.
struct TickSink : ITimerSink {
  int GetVersion() override { return 1; }
  void OnTimer(DWORD dwValue) override {
    ++nTicks;
    dwLast = dwValue;
    if (!fwtest::InsidePump()) ++nOutsidePump;
    // Summed over the ticks, so one nested call that delivered anything leaves the total above
    // zero for the test to see.
    nNestedPump += fwtest::Factory()->RunEvents(10);  // from inside an event: returns 0 at once
    if (nStopAt && nTicks == nStopAt) pTimer->StopTicking();
    // Comes last because pTimer must not be used once it is released. A zero nStopAt or nReleaseAt
    // turns that action off.
    if (nReleaseAt && nTicks == nReleaseAt) fwtest::Factory()->ReleaseInstance(pTimer);
  }
  int nTicks = 0;
  DWORD dwLast = 0;
  int nOutsidePump = 0;
  int nNestedPump = 0;
  int nStopAt = 0;
  int nReleaseAt = 0;
  ITimer* pTimer = nullptr;
};

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(fwtest::Factory(), nullptr);
    m_sink.pTimer = fwtest::Create<ITimer>(MOSRI_ID_TIMER);
    ASSERT_NE(m_sink.pTimer, nullptr);
  }
  void TearDown() override {
    // A timer still ticking at the end of a test is released here, while m_sink, which it calls,
    // still exists.
    if (m_sink.pTimer && !m_bReleased) fwtest::Factory()->ReleaseInstance(m_sink.pTimer);
  }
  TickSink m_sink;
  bool m_bReleased = false;
};

TEST_F(TimerTest, TicksFromThePumpUntilStopped) {
  // The 77 comes back as dwValue in each OnTimer, which is how dwLast tells one start from
  // another.
  ASSERT_EQ(m_sink.pTimer->StartTicking(5, &m_sink, 77, 0, 0), 1);
  EXPECT_EQ(m_sink.nTicks, 0) << "no tick outside the pump";
  ASSERT_TRUE(fwtest::PumpUntil([&] { return m_sink.nTicks >= 3; }));
  EXPECT_EQ(m_sink.dwLast, 77u);
  EXPECT_EQ(m_sink.nOutsidePump, 0);
  EXPECT_EQ(m_sink.nNestedPump, 0);
  m_sink.pTimer->StopTicking();
  const int nTicks = m_sink.nTicks;
  EXPECT_EQ(fwtest::Pump(30), 0) << "RunEvents counts the events it delivered";
  EXPECT_EQ(m_sink.nTicks, nTicks);
  // One tick, one event.
  ASSERT_EQ(m_sink.pTimer->StartTicking(1000000, &m_sink, 5, 0, 0), 1);
  // Had the period of 1000000 stayed in force, no tick would come within the wait; the value 6
  // shows which start is running.
  ASSERT_EQ(m_sink.pTimer->StartTicking(1, &m_sink, 6, 0, 0), 1) << "a new start replaces the old one";
  int nDelivered = 0;
  // The condition pumps by itself because the count RunEvents returns is what is being tested, and
  // it repeats until one call delivers something.
  ASSERT_TRUE(fwtest::PumpUntil([&] { return (nDelivered = fwtest::Pump(1000)) > 0; }));
  EXPECT_GE(nDelivered, 1);
  EXPECT_EQ(m_sink.dwLast, 6u);
}

TEST_F(TimerTest, StopFromInsideATick) {
  m_sink.nStopAt = 2;
  ASSERT_EQ(m_sink.pTimer->StartTicking(2, &m_sink, 1, 0, 0), 1);
  ASSERT_TRUE(fwtest::PumpUntil([&] { return m_sink.nTicks >= 2; }));
  // Gives a tick that outlived the stop the chance to arrive and spoil the count.
  fwtest::Pump(20);
  EXPECT_EQ(m_sink.nTicks, 2);
}

TEST_F(TimerTest, ReleaseFromInsideATick) {
  m_sink.nReleaseAt = 1;
  ASSERT_EQ(m_sink.pTimer->StartTicking(2, &m_sink, 1, 0, 0), 1);
  ASSERT_TRUE(fwtest::PumpUntil([&] { return m_sink.nTicks >= 1; }));
  // Set only after the tick was seen: if the wait fails, no tick released the timer and TearDown
  // still has to.
  m_bReleased = true;
  fwtest::Pump(20);
  EXPECT_EQ(m_sink.nTicks, 1);
}

TEST_F(TimerTest, RefusesAZeroPeriodOrNoSink) {
  EXPECT_EQ(m_sink.pTimer->StartTicking(0, &m_sink, 1, 0, 0), 0);
  EXPECT_EQ(m_sink.pTimer->StartTicking(10, nullptr, 1, 0, 0), 0);
}

class StoreTest : public ::testing::Test {
 protected:
  // Each registry a file of its own, beside the others (a file written anew is seen only once
  // the registry's check interval has passed).
  IRegistry* Store(const std::string& strBody) {
    const std::string strRegistry =
        m_dir.WriteText("Mosri" + std::to_string(++m_nRegistries) + ".ini", strBody);
    // Overwrites the pointer without releasing the earlier store, so a test that calls this again
    // must release the previous one first.
    m_pStore = fwtest::Create<IRegistry>(MOSRI_ID_ROOT_PATH, strRegistry.c_str());
    return m_pStore;
  }
  void TearDown() override {
    if (m_pStore) fwtest::Factory()->ReleaseInstance(m_pStore);
  }
  mosri_test::TempDir m_dir;
  int m_nRegistries = 0;
  IRegistry* m_pStore = nullptr;
};

TEST_F(StoreTest, ReadsTheRootPath) {
  ASSERT_NE(fwtest::Factory(), nullptr);
  IRegistry* pStore = Store("[mosri_rootpath]\nmosri_rootpath_data=C:\\Game\\Root\n");
  ASSERT_NE(pStore, nullptr);
  DWORD dwKey = 0;
  ASSERT_NE(pStore->OpenKey(MOSRI_REGISTRY_ROOT, "mosri_rootpath", 1, MOSRI_REGISTRY_ROOT, &dwKey), 0);
  EXPECT_NE(dwKey, 0u);
  char szPath[260] = {0};
  // nSize goes in as the buffer's capacity and comes out as the value's size with its terminator:
  // 12 characters here, so 13.
  int nType = 1, nSize = sizeof szPath;
  ASSERT_NE(pStore->QueryValue(dwKey, "mosri_rootpath_data", &nType, szPath, &nSize), 0);
  EXPECT_STREQ(szPath, "C:\\Game\\Root");
  EXPECT_EQ(nSize, 13);
  // Too small a buffer: refused and left alone; the size needed is reported.
  char szSmall[5] = "xxxx";
  // Five bytes against the 13 needed. The filler text shows whether a refused query wrote even
  // part of the value.
  nSize = sizeof szSmall;
  EXPECT_EQ(pStore->QueryValue(dwKey, "mosri_rootpath_data", &nType, szSmall, &nSize), 0);
  EXPECT_STREQ(szSmall, "xxxx");
  EXPECT_EQ(nSize, 13);
  // Unknown value, unknown key handle.
  nSize = sizeof szPath;
  // nSize was reset above because the refused query had left 13 in it.
  EXPECT_EQ(pStore->QueryValue(dwKey, "other", &nType, szPath, &nSize), 0);
  EXPECT_EQ(pStore->QueryValue(dwKey + 5, "mosri_rootpath_data", &nType, szPath, &nSize), 0);
}

// The root as written, or beside the registry file when it is relative.
TEST_F(StoreTest, RelativeRootIsBesideTheRegistry) {
  ASSERT_NE(fwtest::Factory(), nullptr);
  const std::string strHere = m_dir.Path();
  // For a relative root, "." parts and a trailing backslash disappear and slashes turn into
  // backslashes, so ".\game\.\data\" becomes the folder plus "\game\data". A ".." part is kept as
  // it stands.
  struct Case {
    const char* lpszSection;
    const char* lpszValue;
    std::string strExpected;
  } cases[] = {
      {"mosri_rootpath", ".", strHere},
      {"mosri_rootpath", ".\\", strHere},
      {"mosri_rootpath", "game", strHere + "\\game"},
      {"mosri_rootpath", ".\\game\\.\\data\\", strHere + "\\game\\data"},
      {"mosri_rootpath", "game/data", strHere + "\\game\\data"},
      {"mosri_rootpath", "..\\shared", strHere + "\\..\\shared"},
      {"MOSRI_ROOTPATH", "game", strHere + "\\game"},  // names compared as the INI reader does
      {"mosri_rootpath", "D:\\Game", "D:\\Game"},
      {"mosri_rootpath", "\\Game\\.", "\\Game\\."},  // absolute: as written
      {"other", "game", "game"},                     // only the root is resolved
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lpszSection) + ": " + c.lpszValue);
    IRegistry* pStore =
        Store(std::string("[") + c.lpszSection + "]\nmosri_rootpath_data=" + c.lpszValue + "\n");
    ASSERT_NE(pStore, nullptr);
    DWORD dwKey = 0;
    ASSERT_NE(pStore->OpenKey(MOSRI_REGISTRY_ROOT, c.lpszSection, 1, MOSRI_REGISTRY_ROOT, &dwKey), 0);
    char szPath[260] = {0};
    int nType = 1, nSize = sizeof szPath;
    ASSERT_NE(pStore->QueryValue(dwKey, "mosri_rootpath_data", &nType, szPath, &nSize), 0);
    EXPECT_EQ(szPath, c.strExpected);
    EXPECT_EQ(nSize, static_cast<int>(c.strExpected.size()) + 1);
    fwtest::Factory()->ReleaseInstance(pStore);
    // Cleared because the store was just released; otherwise TearDown would release the last one a
    // second time.
    m_pStore = nullptr;
  }
}

TEST_F(StoreTest, NoSectionNoKey) {
  ASSERT_NE(fwtest::Factory(), nullptr);
  struct Case {
    const char* lpszName;
    const char* lpszBody;
    DWORD dwRoot;
  } cases[] = {
      {"no section", "[other]\nx=1\n", MOSRI_REGISTRY_ROOT},
      {"other root", "[mosri_rootpath]\nmosri_rootpath_data=C:\\x\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszName);
    IRegistry* pStore = Store(c.lpszBody);
    ASSERT_NE(pStore, nullptr);
    DWORD dwKey = 0;
    EXPECT_EQ(pStore->OpenKey(c.dwRoot, "mosri_rootpath", 1, MOSRI_REGISTRY_ROOT, &dwKey), 0);
    EXPECT_EQ(dwKey, 0u);
    fwtest::Factory()->ReleaseInstance(pStore);
    m_pStore = nullptr;
  }
}

}  // namespace
