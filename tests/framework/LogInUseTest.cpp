// A log file that has reached FileSizeLimit while another process has it open (this test holds
// it as the facility of another process would): the facility appends to it and says why it
// stays. The process opens one log file, so this suite runs in an executable of its own.
#include <gtest/gtest.h>

#include <string>

#include "FrameworkFixture.h"
#include "framework/log/FileHandle.h"
#include "framework/log/LogFile.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

TEST(LogInUse, AFullFileInUseElsewhereIsAppendedTo) {
  ASSERT_NE(fwtest::Factory(), nullptr);
  mosri_test::TempDir dir;
  const std::string strFull(100, 'o');
  const std::string strPath = dir.WriteText("fw.log", strFull);
  mosfact::FileHandle other(mosfact::OpenLogFile(strPath, 0).hFile);
  ASSERT_TRUE(other.IsOpen());
  LogTarget* pTarget = fwtest::RegisterLogUnder(
      dir.WriteText("Mosri.ini", "[Log]\nFile=fw.log\nFileLevels=3\nFileSizeLimit=100\n"));
  ASSERT_NE(pTarget, nullptr);
  EXPECT_FALSE(mosri_test::FileExists(strPath + ".1"));
  const std::string strLog = mosri_test::ReadFile(strPath);
  ASSERT_EQ(strLog.compare(0, strFull.size(), strFull), 0) << strLog;
  EXPECT_NE(strLog.find("[M361][Trace]Log opened on "), std::string::npos) << strLog;
  EXPECT_NE(
      strLog.find("[M361][Trace]The log file had reached FileSizeLimit (100 of 100 bytes) while another "
                  "process had it open: this one appends to it, the first to open it alone moves it to " +
                  strPath + ".1.\n"),
      std::string::npos)
      << strLog;
}

}  // namespace
