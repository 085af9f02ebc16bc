// The look-up in the loader kept between its changes: what loading and unloading a library does
// to it, and the factory found again through it after it was unloaded and loaded anew.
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

// One look-up is kept: what each call answers from it (the library found by name, its export, by
// name or by handle) or asks the loader for, while the library is loaded and after it is gone.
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
    const FARPROC pfnAnswer = GetProcAddress(hProbe, "ProbeAnswer");
    ASSERT_NE(pfnAnswer, nullptr);
    const struct {
      const char* lpszExport;
      FARPROC pfnExpected;
      const char* lpszOther;  // the other export, not the kept one
      FARPROC pfnOther;
    } looks[] = {{"ProbeAnswer", pfnAnswer, "NoSuchExport", nullptr},
                 {"NoSuchExport", nullptr, "ProbeAnswer", pfnAnswer}};
    for (const auto& look : looks) {
      SCOPED_TRACE(look.lpszExport);
      const DWORD dwError = look.pfnExpected ? 0 : static_cast<DWORD>(ERROR_PROC_NOT_FOUND);
      for (int nAsk = 0; nAsk < 2; ++nAsk) {  // asked and kept, then from the kept look-up
        SetLastError(0);
        EXPECT_EQ(CachedExportOf(kProbeName, look.lpszExport), look.pfnExpected);
        EXPECT_EQ(GetLastError(), dwError);
      }
      EXPECT_EQ(CachedModuleHandle(kProbeName), hProbe);
      SetLastError(0);
      EXPECT_EQ(CachedProcAddress(hProbe, look.lpszExport), look.pfnExpected);
      EXPECT_EQ(GetLastError(), dwError);
      // Not the kept look-up: another export, another library, another name.
      EXPECT_EQ(CachedProcAddress(hProbe, look.lpszOther), look.pfnOther);
      EXPECT_EQ(CachedProcAddress(GetModuleHandleA(nullptr), look.lpszExport), nullptr);
      EXPECT_EQ(CachedModuleHandle("NoSuchLibrary.dll"), nullptr);
      EXPECT_EQ(CachedExportOf(kProbeName, look.lpszOther), look.pfnOther);  // now the kept one
      EXPECT_EQ(CachedExportOf("NoSuchLibrary.dll", look.lpszOther), nullptr);
      EXPECT_EQ(CachedModuleHandle(kProbeName), hProbe);
    }
    EXPECT_EQ(CachedExportOf(kProbeName, "ProbeAnswer"), pfnAnswer);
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
