// The log file's pieces without the library around them: the path from [Log] File, the opening
// with its rotation (two openings of one file standing for two processes), the versions the
// header line names and its text.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "framework/factory/AnsiPath.h"
#include "framework/log/FileHandle.h"
#include "framework/log/FileVersion.h"
#include "framework/log/LogFile.h"
#include "framework/log/LogHeader.h"
#include "framework/log/LogPath.h"
#include "mosri/Version.h"
#include "platform/CalendarTime.h"
#include "support/Environment.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

using mosfact::LogFileOpening;

// The text between percent signs reaches the path code through environment variables, so these
// names are kept as UTF-8 and turned into the ANSI code page only where a case expects it to hold
// them.
const char kKorean[] = "\xea\xb2\x8c\xec\x9e\x84";   // "게임": no character of it in code page 936
const char kLatin[] = "Jeux \xc3\xb8";               // "Jeux ø": the "ø" is not in it
const char kChinese[] = "\xe6\x97\xa5\xe5\xbf\x97";  // "日志"
// Compared as a whole, page number included, so the cases that expect it need a machine whose ANSI
// code page is 936.
const char kLost[] = "cannot be written in the ANSI code page 936 (each '?' stands for a character it lacks)";

TEST(LogFilePath, ExpandsVariablesThenTakesTheRegistryFolder) {
  mosri_test::TempDir dir;
  // The registry file is never written: the cases need only its path, whose folder the relative
  // values are joined to.
  const std::string strIni = dir.File("Mosri.ini");
  mosri_test::ScopedVariable logs("MOSRI_T_LOGS", dir.Path() + "\\logs");
  mosri_test::ScopedVariable sub("MOSRI_T_SUB", "2024");
  mosri_test::ScopedVariable unset("MOSRI_T_UNSET");
  mosri_test::ScopedVariable korean("MOSRI_T_KOREAN", dir.Path() + "\\" + kKorean);
  mosri_test::ScopedVariable latin("MOSRI_T_LATIN", dir.Path() + "\\" + kLatin);
  mosri_test::ScopedVariable chinese("MOSRI_T_CHINESE", dir.Path() + "\\" + kChinese);
  // 300 characters pass the limit of 259 by themselves, so the case does not depend on how long
  // the temporary folder's path is.
  const std::string strLong(300, 'x');
  const struct {
    const char* lpszName;
    std::string strValue;
    std::string strPath;
    std::string strProblem;
  } cases[] = {
      {"relative", "logs\\mosri.log", dir.File("logs\\mosri.log"), ""},
      {"absolute", dir.File("x.log"), dir.File("x.log"), ""},
      {"a variable at the start", "%MOSRI_T_LOGS%\\mosri.log", dir.File("logs\\mosri.log"), ""},
      {"in the middle, relative", "logs\\%MOSRI_T_SUB%\\mosri.log", dir.File("logs\\2024\\mosri.log"), ""},
      {"at the end", "logs\\%MOSRI_T_SUB%", dir.File("logs\\2024"), ""},
      {"several", "%MOSRI_T_LOGS%\\%MOSRI_T_SUB%\\%MOSRI_T_SUB%.log", dir.File("logs\\2024\\2024.log"), ""},
      {"unset: kept as written", "%MOSRI_T_UNSET%\\mosri.log", dir.File("%MOSRI_T_UNSET%\\mosri.log"), ""},
      {"a bare %", "100%.log", dir.File("100%.log"), ""},
      {"a folder of the ANSI code page", "%MOSRI_T_CHINESE%\\x.log",
       dir.Path() + "\\" + mosri_test::AnsiOfUtf8(kChinese) + "\\x.log", ""},
      {"a folder outside it", "%MOSRI_T_KOREAN%\\x.log", dir.File("??\\x.log"), kLost},
      {"a character outside it", "%MOSRI_T_LATIN%\\x.log", dir.File("Jeux ?\\x.log"), kLost},
      {"too long", strLong, dir.File(strLong), "is longer than 259 characters"},
  };
  for (const auto& c : cases) {
    const mosfact::LogPath path = mosfact::LogFilePath(c.strValue, strIni);
    EXPECT_EQ(path.strPath, c.strPath) << c.lpszName;
    EXPECT_EQ(path.strProblem, c.strProblem) << c.lpszName;
  }
  // A registry in a folder whose name was lost on its way to an ANSI path.
  EXPECT_EQ(mosfact::LogFilePath("x.log", dir.File("??\\Mosri.ini")).strProblem, kLost);
}

TEST(LogFilePath, TheLongPathPrefixIsNoLostCharacter) {
  EXPECT_EQ(mosfact::AnsiPathProblem("\\\\?\\C:\\logs\\x.log"), "");
  EXPECT_EQ(mosfact::AnsiPathProblem("\\\\?\\C:\\??\\x.log"), kLost);
  EXPECT_EQ(mosfact::AnsiPathProblem(""), "");
}

// Each test gets a fresh m_dir, where neither the log nor its "logs" folder exists until the test
// writes them or Open makes them. Open returns a raw handle inside the result, so a test that
// opens a file hands it to a FileHandle at once.
class LogFileOpen : public ::testing::Test {
 protected:
  std::string Path() const { return m_dir.File("logs\\mosri.log"); }
  std::string Previous() const { return Path() + ".1"; }
  LogFileOpening Open(unsigned long long nLimit) { return mosfact::OpenLogFile(Path(), nLimit); }
  mosri_test::TempDir m_dir;
};

// Rotation at the opening: the file that has reached the limit becomes the one previous file.
TEST_F(LogFileOpen, MovesAFileThatReachedTheLimit) {
  // The limit counts as reached when the size equals it: 63 of 64 stays, 64 of 64 moves. A limit
  // of 0 turns rotation off, so 65 bytes stay, and an empty file is below even a limit of 1.
  const struct {
    const char* lpszName;
    size_t nSize;
    unsigned long long nLimit;
    LogFileOpening::ERotation eRotation;
  } cases[] = {
      {"below", 63, 64, LogFileOpening::ROTATION_NOT_DUE},
      {"at the limit", 64, 64, LogFileOpening::ROTATION_DONE},
      {"above", 65, 64, LogFileOpening::ROTATION_DONE},
      {"no limit", 65, 0, LogFileOpening::ROTATION_NOT_DUE},
      {"empty, limit 1", 0, 1, LogFileOpening::ROTATION_NOT_DUE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lpszName);
    const std::string strOld(c.nSize, 'o');
    // Both files are written anew for each case, so that a move made by the case before cannot
    // pass for this one's.
    m_dir.WriteText("logs\\mosri.log", strOld);
    m_dir.WriteText("logs\\mosri.log.1", "older");
    {
      // The block ends the FileHandle before the log is removed below and the next case writes it
      // again.
      const LogFileOpening opening = Open(c.nLimit);
      mosfact::FileHandle file(opening.hFile);
      ASSERT_TRUE(file.IsOpen());
      EXPECT_EQ(opening.eRotation, c.eRotation);
      const bool bMoved = c.eRotation == LogFileOpening::ROTATION_DONE;
      // nFullSize tells the size of the file that was moved, 65 in the case "above", and is 0 when
      // no rotation was due.
      EXPECT_EQ(opening.nFullSize, bMoved ? c.nSize : 0u);
      // Read while the handle is still open, so the opening has to let others read the file. After
      // a move the path names a new, empty file and the old text is found under ".1".
      EXPECT_EQ(mosri_test::ReadFile(Path()), bMoved ? "" : strOld);
      EXPECT_EQ(mosri_test::ReadFile(Previous()), bMoved ? strOld : "older")
          << "one previous file, the newest";
    }
    std::filesystem::remove(mosri_test::NativePath(Path()));
  }
}

// Nothing is written beforehand, so one call has to make both the folder and the file; with no
// earlier log there is nothing to move either.
TEST_F(LogFileOpen, MakesTheMissingFolders) {
  const LogFileOpening opening = Open(64);
  mosfact::FileHandle file(opening.hFile);
  ASSERT_TRUE(file.IsOpen());
  EXPECT_TRUE(mosri_test::FileExists(Path()));
  EXPECT_FALSE(mosri_test::FileExists(Previous()));
}

// Another process still writing to the full file: it stays where it is, both append to it, and
// the first to open it alone moves it.
TEST_F(LogFileOpen, AFileInUseIsNotMoved) {
  // 40 bytes are below the limit of 64, so the first opening leaves the file alone; the 30 written
  // through its handle bring it to 70 while that handle stays open.
  m_dir.WriteText("logs\\mosri.log", std::string(40, 'o'));
  const LogFileOpening first = Open(64);
  mosfact::FileHandle firstFile(first.hFile);
  ASSERT_TRUE(firstFile.IsOpen());
  DWORD dwWritten = 0;
  // Each handle has a file pointer of its own that does not follow what the other writes, so each
  // writer moves to the end before it writes.
  SetFilePointer(firstFile.Get(), 0, nullptr, FILE_END);
  ASSERT_TRUE(WriteFile(firstFile.Get(), std::string(30, 'a').data(), 30, &dwWritten, nullptr));

  const LogFileOpening second = Open(64);
  mosfact::FileHandle secondFile(second.hFile);
  ASSERT_TRUE(secondFile.IsOpen());
  // ROTATION_IN_USE is no failure: the handle is open and usable, and nFullSize gives the 40 + 30
  // = 70 bytes that made the rotation due.
  EXPECT_EQ(second.eRotation, LogFileOpening::ROTATION_IN_USE);
  EXPECT_EQ(second.nFullSize, 70u);
  EXPECT_FALSE(mosri_test::FileExists(Previous()));
  SetFilePointer(secondFile.Get(), 0, nullptr, FILE_END);
  ASSERT_TRUE(WriteFile(secondFile.Get(), "b", 1, &dwWritten, nullptr));
  EXPECT_EQ(mosri_test::ReadFile(Path()), std::string(40, 'o') + std::string(30, 'a') + "b");

  // Both handles have to be closed before the third opening, or it would find the file in use
  // again. It then sees 70 + 1 = 71 bytes, over the limit, and moves them all.
  CloseHandle(firstFile.Release());
  CloseHandle(secondFile.Release());
  const LogFileOpening alone = Open(64);
  mosfact::FileHandle aloneFile(alone.hFile);
  EXPECT_EQ(alone.eRotation, LogFileOpening::ROTATION_DONE);
  EXPECT_EQ(mosri_test::ReadFile(Previous()).size(), 71u);
}

TEST_F(LogFileOpen, AFileThatCannotBeMadeGivesTheError) {
  m_dir.WriteText("logs", "a file where the folder should be");
  const LogFileOpening opening = Open(64);
  EXPECT_EQ(opening.hFile, INVALID_HANDLE_VALUE);
  // Only a nonzero error is asked for, not a particular code.
  EXPECT_NE(opening.dwError, 0u);
}

// The versions the header line names, read from the files: the build gives both libraries the
// version of mosri/Version.h.
TEST(LogFileVersion, ReadsTheVersionALibraryFileCarries) {
  mosri_test::TempDir dir;
  // The two libraries must lie beside the test program. A file that carries no version, is no
  // library or does not exist gives the same plain false.
  const std::string strBin = mosri_test::ExeDirectory();
  const struct {
    std::string strPath;
    bool bVersion;
  } cases[] = {
      {strBin + "\\AuthAccount.dll", true},
      {strBin + "\\MosFact.dll", true},
      {strBin + "\\fwplugin\\FwPlugin.dll", false},  // a library the build gives none
      {dir.WriteText("text.dll", "not a library"), false},
      {dir.File("missing.dll"), false},
  };
  for (const auto& c : cases) {
    mosfact::FileVersion version;
    ASSERT_EQ(mosfact::ReadFileVersion(c.strPath, &version), c.bVersion) << c.strPath;
    if (c.bVersion) {
      EXPECT_EQ(mosfact::VersionText(version), MOSRI_VERSION_STRING) << c.strPath;
    }
  }
  // The two parts left unset print as 0, which shows that nBuild is the last of the four numbers
  // and that zeros are not dropped.
  mosfact::FileVersion build;
  build.nMajor = 2;
  build.nBuild = 7;
  EXPECT_EQ(mosfact::VersionText(build), "2.0.0.7");
}

// A text matched as it is.
std::string Literal(const std::string& strText) {
  // In the replacement "$&" is the character found, so each special character gets a backslash
  // before it: "1.2" becomes "1\\.2" and its dot no longer matches just any character.
  return std::regex_replace(strText, std::regex("[.\\\\()\\[\\]+*?^$|{}]"), "\\$&");
}

std::string ExeName() {
  char szPath[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, szPath, sizeof szPath);
  const std::string strPath = szPath;
  // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is
  // returned.
  return strPath.substr(strPath.find_last_of('\\') + 1);
}

// What the header says of AuthAccount.dll, for each kind of registry.
TEST(LogFileHeader, NamesTheDateTheVersionsAndTheProcess) {
  mosri_test::TempDir dir;
  const std::string strModule = mosri_test::ExeDirectory() + "\\AuthAccount.dll";
  const std::string strPlugin = mosri_test::ExeDirectory() + "\\fwplugin\\FwPlugin.dll";
  // The name at the start is AuthAccount.dll even where the registry names another file; the path
  // in parentheses is the one named. A relative name such as gone.dll is taken from the registry's
  // folder.
  const struct {
    const char* lpszName;
    std::string strRegistry;
    std::string strModuleText;
  } cases[] = {
      {"the module's file", "[1250]\nDLL=" + strModule + "\n",
       "AuthAccount.dll " MOSRI_VERSION_STRING " (" + strModule + ")"},
      {"a file without a version", "[1250]\nDLL=" + strPlugin + "\n",
       "AuthAccount.dll without a version (" + strPlugin + ")"},
      {"a missing file", "[1250]\nDLL=gone.dll\n", "AuthAccount.dll missing (" + dir.File("gone.dll") + ")"},
      {"none named", "[7]\nDLL=x.dll\n", "AuthAccount.dll not in the registry"},
  };
  // One time serves both the header and the expected date, so a midnight passing during the test
  // cannot part them.
  const time_t now = time(nullptr);
  const struct tm local = MosriLocalTime(now);
  char szDate[48];
  snprintf(szDate, sizeof szDate, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  for (const auto& c : cases) {
    const std::string strText = mosfact::LogHeaderText(
        now, *mosfact::RegistrySnapshot::Read(dir.WriteText("Mosri.ini", c.strRegistry)));
    // Only the UTC offset is left as a pattern, since it depends on the machine's time zone;
    // everything around it must match literally.
    const std::regex start("^" + Literal(std::string("Log opened on ") + szDate) +
                           " \\(UTC[-+]\\d\\d:\\d\\d\\) by " +
                           Literal(ExeName() + ": MosFact.dll " MOSRI_VERSION_STRING ", "));
    std::smatch match;
    ASSERT_TRUE(std::regex_search(strText, match, start)) << strText;
    // The suffix is all that follows the matched start, so nothing may come after the closing
    // period.
    EXPECT_EQ(match.suffix().str(), c.strModuleText + ".") << c.lpszName;
  }
}

}  // namespace
