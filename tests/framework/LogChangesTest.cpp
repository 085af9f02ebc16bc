// The log settings are those of the registry's snapshot: a change to the registry file or the
// way to it holds from the first binding once the registry's check interval has passed (and
// not before), another registry named by SetDLLRegistry from the next binding. A log facility
// of the test's own, over a registry on a clock the test sets.
#include <gtest/gtest.h>

#include "framework/factory/ComponentRegistry.h"
#include "framework/log/LogFacility.h"
#include "support/FileChanges.h"
#include "support/TempDir.h"

namespace {

using mosfact::ComponentRegistry;

DWORD g_dwNow = 0;
DWORD ControlledClock() { return g_dwNow; }

class LogChanges : public ::testing::Test {
 protected:
  void SetUp() override { g_dwNow = 0xFFFFFE00u; }  // the interval crosses the wrap of the tick count
  static void PassTheInterval() { g_dwNow += ComponentRegistry::CHECK_INTERVAL_MS; }
  DWORD DebugLevels(int nId) {
    DWORD dwDebug = 0xEEEE;
    DWORD dwFile = 0xEEEE;
    LogTarget* pTarget = nullptr;
    m_log.Register(nId, &dwDebug, &dwFile, &pTarget);
    return dwDebug;
  }

  ComponentRegistry m_registry{&ControlledClock};
  mosfact::LogFacility m_log{m_registry};
  mosri_test::TempDir m_dir;
};

TEST_F(LogChanges, EveryChangeOfTheRegistryHoldsOnceTheIntervalHasPassed) {
  for (const mosri_test::FileChange& change : mosri_test::FileChanges()) {
    SCOPED_TRACE(change.lpszName);
    mosri_test::TempDir dir;
    change.pfnPrepare(dir);
    m_log.UseRegistry(mosri_test::ChangedFile(dir).c_str());  // as CreateInstance with that path
    EXPECT_EQ(DebugLevels(1250), change.uBefore);
    EXPECT_EQ(DebugLevels(1250), change.uBefore) << "read before";
    change.pfnChange(dir);
    EXPECT_EQ(DebugLevels(1250), change.uBefore) << "within the interval";
    PassTheInterval();
    EXPECT_EQ(DebugLevels(1250), change.uAfter);
    EXPECT_EQ(DebugLevels(7), change.uAfter) << "another component";
  }
}

// Until CreateInstance names a registry, the settings are those of the registry SetDLLRegistry
// names.
TEST_F(LogChanges, AnotherRegistryHoldsFromTheNextBindingAChangedOneOnceTheIntervalHasPassed) {
  const std::string strA = m_dir.WriteText("A.ini", "[Log]\nDebugLevels=2\n");
  const std::string strB = m_dir.WriteText("B.ini", "[Log]\nDebugLevels=3\nDebugLevels.1250=0\n");
  m_registry.SetDefault(strA.c_str());
  EXPECT_EQ(DebugLevels(1250), 2u);
  m_registry.SetDefault(strB.c_str());
  EXPECT_EQ(DebugLevels(1250), 0u) << "another registry";
  EXPECT_EQ(DebugLevels(7), 3u);
  m_dir.WriteText("B.ini", "[Log]\nDebugLevels=1\nDebugLevels.1250=0x2\n");
  PassTheInterval();
  EXPECT_EQ(DebugLevels(1250), 2u) << "the file written anew";
  EXPECT_EQ(DebugLevels(7), 1u);
}

// The default registry is the end of its Redirect chain: a Redirect changed in the first file
// names the settings once the interval has passed.
TEST_F(LogChanges, RedirectChangedInTheDefaultRegistryHoldsOnceTheIntervalHasPassed) {
  const std::string strA = m_dir.WriteText("A.ini", "[Log]\nDebugLevels=2\n");
  const std::string strB = m_dir.WriteText("B.ini", "[Log]\nDebugLevels=3\n");
  m_registry.SetDefault(m_dir.WriteText("start.ini", "[Redirect]\nPath=" + strA + "\n").c_str());
  EXPECT_EQ(DebugLevels(1250), 2u);
  EXPECT_EQ(DebugLevels(1250), 2u);
  m_dir.WriteText("start.ini", "[Redirect]\nPath=" + strB + "\n");
  PassTheInterval();
  EXPECT_EQ(DebugLevels(1250), 3u) << "the first file of the chain written anew";
  m_dir.WriteText("A.ini", "[Log]\nDebugLevels=1\n");
  PassTheInterval();
  EXPECT_EQ(DebugLevels(1250), 3u) << "a file the chain no longer reaches";
}

}  // namespace
