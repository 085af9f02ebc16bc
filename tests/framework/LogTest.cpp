// The log facility: settings of the registry's section "Log", the one file and lock of the
// process, and the framework's own lines. A process has one log file, so this suite runs in
// an executable of its own.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "FrameworkFixture.h"
#include "mosri/Cipher.h"
#include "mosri/Exports.h"
#include "support/DebugCapture.h"
#include "support/ExportOf.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

struct Registration {
  DWORD dwDebug = 0xEEEE;
  DWORD dwFile = 0xEEEE;
  LogTarget* pTarget = nullptr;
};

Registration Register(int nId) {
  Registration r;
  fwtest::Factory()->RegisterLog("", nId, &r.dwDebug, &r.dwFile, &r.pTarget);
  return r;
}

// Makes the registry the one in force (the factory takes it from CreateInstance).
void UseRegistry(const std::string& strRegistry) {
  IComponent* pComponent = fwtest::Factory()->CreateInstance(MOSRI_ID_REQUEST_CIPHER, strRegistry.c_str());
  ASSERT_NE(pComponent, nullptr);
  fwtest::Factory()->ReleaseInstance(pComponent);
}

// A framework Error line of component 1054.
void ProvokeCipherError() {
  ICipher* pCipher = fwtest::Create<ICipher>(MOSRI_ID_REPLY_CIPHER);
  ASSERT_NE(pCipher, nullptr);
  unsigned char bytes[4] = {0};
  EXPECT_EQ(pCipher->GetOutputSize(bytes, sizeof bytes, "k"), 0);
  fwtest::Factory()->ReleaseInstance(pCipher);
}

// Settings read at one binding are read again at the next after SetDLLRegistry: another
// registry it names, or the registry written anew and named again (LogChangesTest.cpp: a
// change without SetDLLRegistry). Runs first: the registry comes from SetDLLRegistry only while
// no CreateInstance has named one.
TEST(Log, SetDLLRegistryHasTheSettingsReadAgainAtTheNextBinding) {
  ASSERT_NE(fwtest::Factory(), nullptr);
  auto pfnSetRegistry =
      mosri_test::ExportOf<PFN_SetDLLRegistry>(fwtest::FrameworkLibrary(), "SetDLLRegistry");
  ASSERT_NE(pfnSetRegistry, nullptr);
  mosri_test::TempDir dir;
  const std::string strA = dir.WriteText("A.ini", "[Log]\nDebugLevels=2\n");
  const std::string strB = dir.WriteText("B.ini", "[Log]\nDebugLevels=3\nDebugLevels.1250=0\n");
  pfnSetRegistry(strA.c_str());
  EXPECT_EQ(Register(1250).dwDebug, 2u);
  pfnSetRegistry(strB.c_str());
  EXPECT_EQ(Register(1250).dwDebug, 0u) << "another registry";
  EXPECT_EQ(Register(7).dwDebug, 3u);
  // A longer text, so that the stamp differs even where file times are coarse.
  dir.WriteText("B.ini", "[Log]\nDebugLevels=1\nDebugLevels.1250=0x2\n");
  pfnSetRegistry(strB.c_str());
  EXPECT_EQ(Register(1250).dwDebug, 2u) << "the file written anew";
  EXPECT_EQ(Register(7).dwDebug, 1u);
  pfnSetRegistry(nullptr);
}

TEST(Log, SettingsFileAndLock) {
  ASSERT_NE(fwtest::Factory(), nullptr);
  mosri_test::TempDir dir;

  // Without a Log section: Error lines to the debugger output, no file.
  UseRegistry(dir.WriteText("Empty.ini", "[1]\nDLL=x.dll\n"));
  Registration plain = Register(1250);
  EXPECT_EQ(plain.dwDebug, 1u);
  EXPECT_EQ(plain.dwFile, 0u);
  EXPECT_EQ(plain.pTarget, nullptr);

  const std::string strModule = mosri_test::ExeDirectory() + "\\AuthAccount.dll";
  UseRegistry(dir.WriteText("Mosri.ini",
                            "[Log]\nFile=fw.log\nDebugLevels=0\nFileLevels=1\n"
                            "DebugLevels.1250=3\nFileLevels.1250=0x2\nDebugLevels.7=junk\n"
                            "[1250]\nDLL=" +
                                strModule + "\n"));
  Registration module = Register(1250);
  EXPECT_EQ(module.dwDebug, 3u);
  EXPECT_EQ(module.dwFile, 2u);
  ASSERT_NE(module.pTarget, nullptr);
  EXPECT_NE(module.pTarget->pLock, nullptr);
  EXPECT_NE(module.pTarget->hFile, INVALID_HANDLE_VALUE);
  Registration codec = Register(0);
  EXPECT_EQ(codec.dwDebug, 0u);
  EXPECT_EQ(codec.dwFile, 1u);
  EXPECT_EQ(codec.pTarget, module.pTarget) << "one target for the process";
  EXPECT_EQ(Register(7).dwDebug, 0u) << "an unreadable override keeps the default";

  // A writer of the module appends through the target under its lock.
  EnterCriticalSection(module.pTarget->pLock);
  SetFilePointer(module.pTarget->hFile, 0, nullptr, FILE_END);
  DWORD dwWritten = 0;
  WriteFile(module.pTarget->hFile, "module line\n", 12, &dwWritten, nullptr);
  LeaveCriticalSection(module.pTarget->pLock);

  // The framework's own Error line: to the file only (DebugLevels 0), after the module's.
  {
    mosri_test::DebugCapture capture;
    ProvokeCipherError();
    EXPECT_EQ(capture.Text(), "");
  }
  // The file begins with the facility's header line, whatever FileLevels says.
  const std::string strLog = mosri_test::ReadFile(dir.File("fw.log"));
  const std::string strProcess = "\\[P" + std::to_string(GetCurrentProcessId()) + "\\]";
  const std::regex lines(
      "0\t\\d\\d:\\d\\d:\\d\\d\t" + strProcess +
      "\\[T\\d+\\]\\[M361\\]\\[Trace\\]Log opened on \\d{4}-\\d\\d-\\d\\d \\(UTC[-+]\\d\\d:\\d\\d\\) by "
      "test_framework_log(\\.exe)?: MosFact\\.dll [0-9.]+, AuthAccount\\.dll [0-9.]+ \\([^\n]*\\)\\.\n"
      "module line\n"
      "1\t\\d\\d:\\d\\d:\\d\\d\t" +
      strProcess + "\\[T\\d+\\]\\[M1054\\]\\[Error\\]GetOutputSize: [^\n]*\n");
  EXPECT_TRUE(std::regex_match(strLog, lines)) << strLog;

  // Another registry naming another file: the process keeps its one file.
  UseRegistry(dir.WriteText("Other.ini", "[Log]\nFile=other.log\nFileLevels=3\n"));
  Registration other = Register(1250);
  EXPECT_EQ(other.dwFile, 3u);
  EXPECT_EQ(other.pTarget, module.pTarget);
  EXPECT_FALSE(mosri_test::FileExists(dir.File("other.log")));
}

}  // namespace
