// The log file of a registry whose log folder does not exist yet: the facility expands the
// environment variables of [Log] File and makes the missing folders before it opens the file;
// a path it cannot open is said so in the debugger output. The process keeps the first file it
// opens, so this suite runs in an executable of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "FrameworkFixture.h"
#include "mosri/Cipher.h"
#include "support/DebugCapture.h"
#include "support/Environment.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

using fwtest::RegisterLogUnder;

TEST(LogFolders, MissingFoldersAreMade) {
  ASSERT_NE(fwtest::Factory(), nullptr);
  mosri_test::TempDir dir;

  // A file where a folder should be: nothing is opened, and the debugger output says why.
  dir.WriteText("blocked", "a file");
  {
    mosri_test::DebugCapture capture;
    EXPECT_EQ(RegisterLogUnder(dir.WriteText("Blocked.ini", "[Log]\nFile=blocked\\fw.log\nFileLevels=3\n")),
              nullptr);
    EXPECT_TRUE(capture.Contains("Cannot open the log file " + dir.File("blocked\\fw.log")))
        << capture.Text();
  }

  // A folder the ANSI code page cannot write (936 has no Korean, nor "ø"): said so, nothing made.
  const struct {
    const char* lpszUtf8;
    const char* lpszAnsi;
    const char* lpszRegistry;  // one each: a registry written anew is seen only after a while
  } lost[] = {{"\xea\xb2\x8c\xec\x9e\x84", "??", "Lost1.ini"}, {"Jeux \xc3\xb8", "Jeux ?", "Lost2.ini"}};
  for (const auto& c : lost) {
    mosri_test::ScopedVariable folder("MOSRI_T_LOGS", dir.Path() + "\\" + c.lpszUtf8);
    mosri_test::DebugCapture capture;
    EXPECT_EQ(
        RegisterLogUnder(dir.WriteText(c.lpszRegistry, "[Log]\nFile=%MOSRI_T_LOGS%\\fw.log\nFileLevels=3\n")),
        nullptr);
    EXPECT_TRUE(capture.Contains("[M361][Error]Cannot open the log file " + dir.Path() + "\\" + c.lpszAnsi +
                                 "\\fw.log: the path cannot be written in the ANSI code page 936 (each '?' "
                                 "stands for a character it lacks).\n"))
        << capture.Text();
    EXPECT_FALSE(std::filesystem::exists(mosri_test::Utf8Path(dir.Path() + "\\" + c.lpszUtf8)));
  }

  // Two missing levels under a folder named by a variable, in Chinese: the ANSI code page has
  // it, and the folder has its Unicode name.
  const std::string strChinese = "\xe6\x97\xa5\xe5\xbf\x97";  // "日志"
  mosri_test::ScopedVariable folder("MOSRI_T_LOGS", dir.Path() + "\\" + strChinese);
  LogTarget* pTarget = RegisterLogUnder(
      dir.WriteText("Mosri.ini", "[Log]\nFile=%MOSRI_T_LOGS%\\2024\\fw.log\nFileLevels=3\n"));
  ASSERT_NE(pTarget, nullptr);
  EXPECT_NE(pTarget->hFile, INVALID_HANDLE_VALUE);
  const std::filesystem::path file = mosri_test::Utf8Path(dir.Path() + "\\" + strChinese + "\\2024\\fw.log");
  EXPECT_TRUE(std::filesystem::exists(file));

  // The framework's own lines go there.
  ICipher* pCipher = fwtest::Create<ICipher>(MOSRI_ID_REPLY_CIPHER);
  ASSERT_NE(pCipher, nullptr);
  unsigned char bytes[4] = {0};
  EXPECT_EQ(pCipher->GetOutputSize(bytes, sizeof bytes, "k"), 0);
  fwtest::Factory()->ReleaseInstance(pCipher);
  std::ifstream in(file, std::ios::binary);
  const std::string strLog((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(strLog.find("[M1054][Error]"), std::string::npos) << strLog;
}

}  // namespace
