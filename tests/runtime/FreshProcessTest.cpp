// What a process sees before anything has happened in it: no factory library loaded yet, the
// first log file line, the first root-path request. Each holds only in a fresh process, so they
// live in their own program; the first test must run before any test loads the factory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/ModuleHost.h"
#include "runtime/LogBinding.h"
#include "runtime/MosriPtr.h"
#include "runtime/PathResolver.h"
#include "support/DebugCapture.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "testfactory/TestFactoryLibrary.h"

using mosri_test::DebugCapture;
using mosri_test::TestFactoryLibrary;
using Lines = std::vector<std::string>;

TEST(FreshProcess, ABindingMadeBeforeTheFactoryIsLoadedStaysSilent) {
  ASSERT_EQ(GetModuleHandleA("MosFact.dll"), nullptr);
  DebugCapture capture;
  EXPECT_EQ(FindLoadedFactory(), nullptr);
  TLogBinding log(MOSRI_ID_AUTH_ACCOUNT);
  EXPECT_EQ(capture.Text(), "");  // not loaded: no message either

  // The ciphers look for "Mosri.ini" beside the executable; there is none beside the tests.
  if (!mosri_test::FileExists(mosri_test::ExeDirectory() + "\\Mosri.ini")) {
    TRequestCipherPtr cipher;
    EXPECT_EQ(cipher.pComponent, nullptr);
    EXPECT_EQ(capture.Text(), "[Mosri_Error] Load MosFact.dll Fail.\n");
    capture.Clear();
  }

  TestFactoryLibrary factory;
  ASSERT_NE(factory.Control(), nullptr);
  factory->SetLogFlags(3, 3);
  log.Error("never written");
  log.Trace("never written");
  EXPECT_EQ(capture.Text(), "");
  EXPECT_TRUE(TestFactoryJournal(factory.Control()).empty());

  // FindLoadedFactory never loads anything, but takes the library once it is there.
  EXPECT_NE(FindLoadedFactory(), nullptr);
}

TEST(FreshProcess, FirstFileLineIsNumberedZero) {
  TestFactoryLibrary factory;
  ASSERT_NE(factory.Control(), nullptr);
  mosri_test::TempDir dir;
  const std::string strFile = dir.File("log.txt");
  ASSERT_EQ(factory->SetLogFile(strFile.c_str(), 1), 1);
  factory->SetLogFlags(0, MOSRI_LOG_TRACE);
  TLogBinding(0).Trace("first");
  TLogBinding(0).Trace("second");
  factory->SetLogFile(nullptr, 0);
  const std::string strText = mosri_test::ReadFile(strFile);
  EXPECT_EQ(strText.rfind("0\t", 0), 0u) << strText;
  EXPECT_NE(strText.find("\n1\t"), std::string::npos) << strText;
}

TEST(FreshProcess, RootPathFallsBackToTheExecutableDirectory) {
  TestFactoryLibrary factory;
  ASSERT_NE(factory.Control(), nullptr);
  SetFactoryHandleOfModule(factory.Handle());
  factory->SetRegistry(0, 1, "D:\\game");  // the key cannot be opened
  EXPECT_EQ(std::string(GetRootPath()), mosri_test::ExeDirectory());
  EXPECT_EQ(TestFactoryJournal(factory.Control(), {"OpenKey", "QueryValue", "ReleaseInstance"}),
            (Lines{"OpenKey(0x3FFFFFF4,mosri_rootpath,1,0x3FFFFFF4)", "ReleaseInstance(991)"}));

  // The fallback fills the cache for good.
  factory->ClearCalls();
  factory->SetRegistry(1, 1, "D:\\game");
  EXPECT_EQ(std::string(GetRootPath()), mosri_test::ExeDirectory());
  EXPECT_TRUE(TestFactoryJournal(factory.Control()).empty());
  SetFactoryHandleOfModule(nullptr);
}
