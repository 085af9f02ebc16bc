// ModuleLock: created on first enter, which also sets the dll-safe flag; recursive.
#include <gtest/gtest.h>

#include "module/ModuleHost.h"

namespace {

TEST(ModuleLock, FirstEnterCreatesTheLockAndSetsDllSafe) {
  ModuleLockDestroy();
  SetDllSafe(0);
  ASSERT_EQ(0, ModuleLockExists());
  {
    TModuleLockScope outer;
    EXPECT_EQ(1, ModuleLockExists());
    EXPECT_EQ(1, GetDllSafe());
    // The same thread enters again, and so does everything that takes the lock (in a function
    // of its own: the lock analysis knows no recursive lock).
    [] {
      TModuleLockScope inner;
      SetRegistryPath("nested");
    }();
  }
  char szPath[16] = "";
  CopyRegistryPath(szPath, sizeof szPath);
  EXPECT_STREQ("nested", szPath);

  SetDllSafe(0);
  ModuleLockCreate();  // exists already: changes nothing
  EXPECT_EQ(0, GetDllSafe());
  SetDllSafe(1);
  SetRegistryPath("");
}

}  // namespace
