// Look-ups in the loader kept between its changes: what loading and unloading a library does
// to them, and the factory found again through them after it was unloaded and loaded anew.
// Runs in a process of its own: nothing else may hold the libraries it unloads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/ModuleHost.h"
#include "runtime/LoaderCache.h"
#include "runtime/MosriPtr.h"
#include "support/DebugCapture.h"
#include "support/TestPaths.h"
#include "testfactory/TestFactoryLibrary.h"

using mosri_test::DebugCapture;
using mosri_test::TestFactoryLibrary;
using Lines = std::vector<std::string>;

namespace {

const char kProbeName[] = "PlatformProbe.dll";

std::string ProbePath() { return mosri_test::ExeDirectory() + "\\" + kProbeName; }

TEST(LoaderCache, AnswersFollowALibraryUnloadedAndLoadedAgain) {
  for (int nRound = 0; nRound < 2; ++nRound) {
    SCOPED_TRACE(nRound);
    SetLastError(0);
    EXPECT_EQ(CachedModuleHandle(kProbeName), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    SetLastError(0);
    EXPECT_EQ(CachedExportOf(kProbeName, "ProbeAnswer"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    HMODULE hProbe = LoadLibraryA(ProbePath().c_str());
    ASSERT_NE(hProbe, nullptr);
    for (int nAsk = 0; nAsk < 2; ++nAsk) {  // the second answer is the kept one
      // The module's entry and its export's by the module's name are two answers.
      EXPECT_EQ(CachedExportOf(kProbeName, "ProbeAnswer"), GetProcAddress(hProbe, "ProbeAnswer"));
      EXPECT_EQ(CachedModuleHandle(kProbeName), hProbe);
      SetLastError(0);
      EXPECT_EQ(CachedExportOf(kProbeName, "NoSuchExport"), nullptr);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
      EXPECT_EQ(CachedProcAddress(hProbe, "ProbeAnswer"), GetProcAddress(hProbe, "ProbeAnswer"));
      EXPECT_NE(CachedProcAddress(hProbe, "ProbeAnswer"), nullptr);
      SetLastError(0);
      EXPECT_EQ(CachedProcAddress(hProbe, "NoSuchExport"), nullptr);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    }
    EXPECT_TRUE(FreeLibrary(hProbe));
  }
  EXPECT_EQ(CachedModuleHandle(kProbeName), nullptr);
  EXPECT_EQ(CachedExportOf(kProbeName, "ProbeAnswer"), nullptr);
}

// The ciphers take a loaded MosFact.dll, the log bindings too: each acquisition finds the
// library loaded at that moment, or none.
TEST(LoaderCache, FactoryUnloadedAndLoadedAgainIsFoundAgain) {
  const bool bNoIniBesideTests = !mosri_test::FileExists(mosri_test::ExeDirectory() + "\\Mosri.ini");
  for (int nRound = 0; nRound < 2; ++nRound) {
    SCOPED_TRACE(nRound);
    {
      TestFactoryLibrary factory;
      ASSERT_NE(factory.Control(), nullptr);
      for (int nPacket = 0; nPacket < 2; ++nPacket) {
        TReplyCipherPtr cipher;
        EXPECT_NE(cipher.pComponent, nullptr);
      }
      EXPECT_NE(FindLoadedFactory(), nullptr);
      EXPECT_EQ(TestFactoryJournal(factory.Control(), {"CreateInstance", "CreateComponent"}),
                (Lines{"CreateComponent(361,0)", "CreateInstance(1054,(null))", "CreateComponent(361,0)",
                       "CreateInstance(1054,(null))", "CreateComponent(361,0)"}));
    }
    // Windows unloads it; glibc keeps a library with unique symbols (the test factory's C++
    // statics) loaded. Either way the acquisition sees what the loader holds now.
    const bool bStillLoaded = GetModuleHandleA("MosFact.dll") != nullptr;
    EXPECT_EQ(FindLoadedFactory() != nullptr, bStillLoaded);
    if (!bStillLoaded && bNoIniBesideTests) {
      DebugCapture capture;
      TReplyCipherPtr cipher;
      EXPECT_EQ(cipher.pComponent, nullptr);
      EXPECT_EQ(capture.Text(), "[Mosri_Error] Load MosFact.dll Fail.\n");
    }
  }
}

// The factory handle is read at every acquisition; the export is looked up in the library it
// names then.
TEST(LoaderCache, FactoryHandleSetBetweenAcquisitionsIsUsedAtTheNext) {
  TestFactoryLibrary factory;
  ASSERT_NE(factory.Control(), nullptr);
  SetRegistryPath("C:\\NoSuchGame\\Mosri.ini");
  struct Step {
    HMODULE hFactory;
    bool bCreated;
    const char* lpszMessages;
  } steps[] = {
      {factory.Handle(), true, ""},
      {GetModuleHandleA(nullptr), false,  // the test program exports no CreateComponent
       "[Mosri_Error] Can't find CreateComponent().\n"
       "[Mosri_Error] Create ComponentFactory in MosFact.dll Fail\n"},
      {factory.Handle(), true, ""},
      {GetModuleHandleA(nullptr), false,
       "[Mosri_Error] Can't find CreateComponent().\n"
       "[Mosri_Error] Create ComponentFactory in MosFact.dll Fail\n"},
  };
  for (const Step& step : steps) {
    SetFactoryHandleOfModule(step.hFactory);
    DebugCapture capture;
    {
      TRootPathPtr store;
      EXPECT_EQ(store.pComponent != nullptr, step.bCreated);
    }
    EXPECT_EQ(capture.Text(), step.lpszMessages);
  }
  SetFactoryHandleOfModule(nullptr);
  SetRegistryPath(nullptr);
}

}  // namespace
