// The log file of a registry whose log folder does not exist yet: the facility makes the
// missing folders before it opens the file. The process keeps the first file it opens, so this
// suite runs in an executable of its own.
#include <gtest/gtest.h>

#include <string>

#include "FrameworkFixture.h"
#include "mosri/Cipher.h"
#include "support/DebugCapture.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

// Makes the registry the one in force and registers under it; the log target, or null.
LogTarget* RegisterUnder(const std::string& strRegistry) {
  IComponent* pComponent =
      fwtest::Factory()->CreateInstance(MOSRI_ID_REQUEST_CIPHER, strRegistry.c_str());
  EXPECT_NE(pComponent, nullptr);
  if (pComponent) fwtest::Factory()->ReleaseInstance(pComponent);
  DWORD dwDebug = 0, dwFile = 0;
  LogTarget* pTarget = nullptr;
  fwtest::Factory()->RegisterLog("", 1250, &dwDebug, &dwFile, &pTarget);
  return pTarget;
}

TEST(LogFolders, MissingFoldersAreMade) {
  ASSERT_NE(fwtest::Factory(), nullptr);
  mosri_test::TempDir dir;

  // A file where a folder should be: nothing is opened, and the debugger output says why.
  dir.WriteText("blocked", "a file");
  {
    mosri_test::DebugCapture capture;
    EXPECT_EQ(RegisterUnder(dir.WriteText("Blocked.ini", "[Log]\nFile=blocked\\fw.log\nFileLevels=3\n")),
              nullptr);
    EXPECT_TRUE(capture.Contains("Cannot open the log file " + dir.File("blocked\\fw.log")))
        << capture.Text();
  }

  // Two missing levels under the registry's folder.
  LogTarget* pTarget =
      RegisterUnder(dir.WriteText("Mosri.ini", "[Log]\nFile=logs\\2024\\fw.log\nFileLevels=3\n"));
  ASSERT_NE(pTarget, nullptr);
  EXPECT_NE(pTarget->hFile, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(mosri_test::FileExists(dir.File("logs\\2024\\fw.log")));

  // The framework's own lines go there.
  ICipher* pCipher = fwtest::Create<ICipher>(MOSRI_ID_REPLY_CIPHER);
  ASSERT_NE(pCipher, nullptr);
  unsigned char bytes[4] = {0};
  EXPECT_EQ(pCipher->GetOutputSize(bytes, sizeof bytes, "k"), 0);
  fwtest::Factory()->ReleaseInstance(pCipher);
  EXPECT_NE(mosri_test::ReadFile(dir.File("logs\\2024\\fw.log")).find("[M1054][Error]"), std::string::npos);
}

}  // namespace
