// The log settings of a registry named by CreateInstance are read again at the next binding
// after any change to the registry file or the way to it, and only then. A process has one
// log facility, so this suite runs in an executable of its own.
#include <gtest/gtest.h>

#include "FrameworkFixture.h"
#include "mosri/Cipher.h"
#include "support/FileChanges.h"

namespace {

DWORD DebugLevels(int nId) {
  DWORD dwDebug = 0xEEEE;
  DWORD dwFile = 0xEEEE;
  LogTarget* pTarget = nullptr;
  fwtest::Factory()->RegisterLog("", nId, &dwDebug, &dwFile, &pTarget);
  return dwDebug;
}

TEST(LogChanges, EveryChangeOfTheRegistryHoldsFromTheNextBinding) {
  ASSERT_NE(fwtest::Factory(), nullptr);
  for (const mosri_test::FileChange& change : mosri_test::FileChanges()) {
    SCOPED_TRACE(change.lpszName);
    mosri_test::TempDir dir;
    change.pfnPrepare(dir);
    IComponent* pComponent = fwtest::Factory()->CreateInstance(
        MOSRI_ID_REQUEST_CIPHER, mosri_test::ChangedFile(dir).c_str());
    ASSERT_NE(pComponent, nullptr);
    fwtest::Factory()->ReleaseInstance(pComponent);
    EXPECT_EQ(DebugLevels(1250), change.uBefore);
    EXPECT_EQ(DebugLevels(1250), change.uBefore) << "read before";
    change.pfnChange(dir);
    EXPECT_EQ(DebugLevels(1250), change.uAfter);
    EXPECT_EQ(DebugLevels(7), change.uAfter) << "another component";
  }
}

}  // namespace
