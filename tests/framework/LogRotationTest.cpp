// A log file that has reached FileSizeLimit when the facility opens it: it becomes "<file>.1"
// (replacing the older one) and the new file begins with the header line and a line that says
// so. The process opens one log file, so this suite runs in an executable of its own.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "FrameworkFixture.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

TEST(LogRotation, AFullFileBecomesThePreviousOne) {
  ASSERT_NE(fwtest::Factory(), nullptr);
  mosri_test::TempDir dir;
  const std::string strFull(64, 'o');
  dir.WriteText("logs\\fw.log", strFull);
  dir.WriteText("logs\\fw.log.1", "older");
  LogTarget* pTarget = fwtest::RegisterLogUnder(
      dir.WriteText("Mosri.ini", "[Log]\nFile=logs\\fw.log\nFileLevels=3\nFileSizeLimit=0x40\n"));
  ASSERT_NE(pTarget, nullptr);
  EXPECT_EQ(mosri_test::ReadFile(dir.File("logs\\fw.log.1")), strFull);
  const std::string strLog = mosri_test::ReadFile(dir.File("logs\\fw.log"));
  const std::regex lines(
      "0\t[^\n]*\\[M361\\]\\[Trace\\]Log opened on [^\n]*\n"
      "1\t[^\n]*\\[M361\\]\\[Trace\\]The log file had reached FileSizeLimit \\(64 of 64 bytes\\): "
      "it is now [^\n]*fw\\.log\\.1\\.\n");
  EXPECT_TRUE(std::regex_match(strLog, lines)) << strLog;
}

}  // namespace
