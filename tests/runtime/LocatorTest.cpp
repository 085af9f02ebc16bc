// The INI chain that locates the factory library: path terms, the Redirect chain and the
// library section, read from real files in a temporary folder.
#include <gtest/gtest.h>

#include <string>

#include "runtime/IniChain.h"
#include "support/DebugCapture.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

using mosri_test::DebugCapture;
using mosri_test::TempDir;

namespace {

std::string FindIni(const std::string& strStart, int nLocator = LOCATOR_SECOND,
                    int nOutSize = MOSRI_INI_PATH_CHARS) {
  char szOut[MOSRI_INI_PATH_CHARS * 2] = {0};
  FindIniFile(strStart.c_str(), szOut, nOutSize, nLocator);
  return szOut;
}

std::string FindLibrary(const std::string& strIni, int nOutSize = MOSRI_INI_PATH_CHARS) {
  char szOut[MOSRI_INI_PATH_CHARS] = {0};
  FindFactoryLibraryPath(strIni.c_str(), szOut, nOutSize);
  return szOut;
}

std::string Directory(const std::string& strPath) {
  char szOut[MOSRI_INI_PATH_CHARS] = {0};
  DirectoryPart(strPath.c_str(), szOut, sizeof szOut);
  return szOut;
}

std::string Trim(const std::string& strText, int nOutSize) {
  char szOut[MOSRI_INI_PATH_CHARS] = {0};
  TrimText(strText.c_str(), szOut, nOutSize);
  return szOut;
}

}  // namespace

TEST(PathTerms, AbsoluteAndBlank) {
  struct Case {
    const char* lpszPath;
    bool bAbsolute;
  } cases[] = {
      {"D:\\app\\Mosri.ini", true}, {"\\share\\x.ini", true}, {"x:", true}, {"conf\\a:b.ini", true},
      {"conf\\x.ini", false},       {"..\\x.ini", false},     {"", false},  {"Mosri.ini", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAbsolutePath(c.lpszPath), c.bAbsolute) << c.lpszPath;

  for (const char* lpszBlank : {"", " ", "\t", " \t  "}) EXPECT_TRUE(IsBlankText(lpszBlank));
  for (const char* lpszText : {"a", " a ", "\t.\t"}) EXPECT_FALSE(IsBlankText(lpszText));
}

TEST(PathTerms, TrimKeepsInnerBlanksAndEmptiesWhatDoesNotFit) {
  EXPECT_EQ(Trim("  MosFact.dll  ", 260), "MosFact.dll");
  EXPECT_EQ(Trim("\t C:\\Program Files\\x\\MosFact.dll \t", 260), "C:\\Program Files\\x\\MosFact.dll");
  EXPECT_EQ(Trim("   ", 260), "");
  EXPECT_EQ(Trim(" 123456789 ", 10), "123456789");
  EXPECT_EQ(Trim(" 1234567890 ", 10), "");
}

TEST(PathTerms, DirectoryPartAndJoin) {
  EXPECT_EQ(Directory("D:\\app\\Mosri.ini"), "D:\\app\\");
  EXPECT_EQ(Directory("D:/app/Mosri.ini"), "D:/app/");
  EXPECT_EQ(Directory("D:\\a/b/Mosri.ini"), "D:\\");  // a backslash wins over later slashes
  EXPECT_EQ(Directory("Mosri.ini"), "Mosri.ini\\");
  EXPECT_EQ(Directory(""), "\\");

  char szOut[16] = {0};
  JoinToDirectory("D:\\app\\Mosri.ini", "MosFact.dll", szOut, sizeof szOut);
  EXPECT_STREQ(szOut, "D:\\app\\");  // the name does not fit and is left off
  JoinToDirectory("D:\\a\\x.ini", "b.dll", szOut, sizeof szOut);
  EXPECT_STREQ(szOut, "D:\\a\\b.dll");
  JoinToDirectory("D:\\a-very-long-folder\\x.ini", "b.dll", szOut, sizeof szOut);
  EXPECT_STREQ(szOut, "b.dll");  // the directory does not fit; the name still goes in
}

// Library sections, each in its own Mosri.ini; "<dir>" stands for the INI file's folder.
TEST(FactoryLibraryPath, Rules) {
  struct Case {
    const char* lpszName;
    const char* lpszIni;
    const char* lpszExpected;
  } cases[] = {
      {"dll only", "[361]\nDLL=MosFact.dll\n", "<dir>\\MosFact.dll"},
      {"relative DllPath", "[361]\nDLL=MosFact.dll\n[DefaultValue]\nDllPath=bin\n",
       "<dir>\\bin\\MosFact.dll"},
      {"absolute DllPath", "[361]\nDLL=MosFact.dll\n[DefaultValue]\nDllPath=E:\\lib\n",
       "E:\\lib\\MosFact.dll"},
      {"blank DllPath", "[361]\nDLL=MosFact.dll\n[DefaultValue]\nDllPath=\"  \"\n", "<dir>\\MosFact.dll"},
      {"NotUseDefaultDllPath 1",
       "[361]\nDLL=MosFact.dll\nNotUseDefaultDllPath=1\n[DefaultValue]\nDllPath=E:\\lib\n",
       "<dir>\\MosFact.dll"},
      {"NotUseDefaultDllPath of 9 characters",
       "[361]\nDLL=MosFact.dll\nNotUseDefaultDllPath=123456789\n[DefaultValue]\nDllPath=E:\\lib\n",
       "<dir>\\MosFact.dll"},
      {"NotUseDefaultDllPath of 10 characters counts as not set",
       "[361]\nDLL=MosFact.dll\nNotUseDefaultDllPath=1234567890\n[DefaultValue]\nDllPath=E:\\lib\n",
       "E:\\lib\\MosFact.dll"},
      {"NotUseDefaultDllPath 0",
       "[361]\nDLL=MosFact.dll\nNotUseDefaultDllPath=0\n[DefaultValue]\nDllPath=bin\n",
       "<dir>\\bin\\MosFact.dll"},
      {"absolute DLL is used unchanged",
       "[361]\nDLL=E:\\x\\MosFact.dll\nNotUseDefaultDllPath=1\n[DefaultValue]\nDllPath=bin\n",
       "E:\\x\\MosFact.dll"},
      {"blanks around the DLL value", "[361]\nDLL=\"  MosFact.dll  \"\n", "<dir>\\MosFact.dll"},
      {"inner blank kept", "[361]\nDLL=\"  C:\\Program Files\\x\\MosFact.dll  \"\n",
       "C:\\Program Files\\x\\MosFact.dll"},
      {"no DLL value", "[DefaultValue]\nDllPath=bin\n", "<dir>\\bin\\"},
      {"empty file", "", "<dir>\\"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string strIni = dir.WriteText("Mosri.ini", c.lpszIni);
    std::string strExpected = c.lpszExpected;
    if (strExpected.rfind("<dir>", 0) == 0) strExpected = dir.Path() + strExpected.substr(5);
    EXPECT_EQ(FindLibrary(strIni), strExpected) << c.lpszName;
  }
}

TEST(FactoryLibraryPath, MissingFileGivesTheBareDirectory) {
  TempDir dir;
  EXPECT_EQ(FindLibrary(dir.File("Mosri.ini")), dir.Path() + "\\");
  EXPECT_EQ(FindLibrary(""), "");  // no file at all: no library
}

TEST(FactoryLibraryPath, LengthLimits) {
  TempDir dir;
  // An absolute DLL value of 259 characters fits; one of 260 counts as empty.
  std::string strFits = "E:\\" + std::string(256, 'a');
  std::string strIni = dir.WriteText("fits.ini", "[361]\nDLL=" + strFits + "\n");
  EXPECT_EQ(FindLibrary(strIni), strFits);
  strIni = dir.WriteText("long.ini", "[361]\nDLL=" + strFits + "a\n");
  EXPECT_EQ(FindLibrary(strIni), dir.Path() + "\\");

  // A result that does not fit the caller's buffer leaves it empty.
  strIni = dir.WriteText("short.ini", "[361]\nDLL=E:\\x\\MosFact.dll\n");
  EXPECT_EQ(FindLibrary(strIni, 16), "");
  EXPECT_EQ(FindLibrary(strIni, 17), "E:\\x\\MosFact.dll");
}

TEST(IniChain, RedirectRules) {
  TempDir dir;
  std::string strPlain = dir.WriteText("plain.ini", "[361]\nDLL=MosFact.dll\n");
  EXPECT_EQ(FindIni(strPlain), strPlain);

  std::string strBlank = dir.WriteText("blank.ini", "[Redirect]\nPath=\" \t \"\n");
  EXPECT_EQ(FindIni(strBlank), strBlank);

  // A relative redirection ends the chain; the file it names is not read for another.
  dir.WriteText("conf\\other.ini", "[Redirect]\nPath=" + strPlain + "\n");
  std::string strRelative = dir.WriteText("app\\Mosri.ini", "[Redirect]\nPath=..\\conf\\other.ini\n");
  EXPECT_EQ(FindIni(strRelative), dir.Path() + "\\app\\..\\conf\\other.ini");

  // Absolute redirections are followed to the last file.
  std::string strLast = dir.WriteText("last.ini", "[361]\nDLL=x.dll\n");
  std::string strMiddle = dir.WriteText("middle.ini", "[Redirect]\nPath=" + strLast + "\n");
  std::string strFirst = dir.WriteText("first.ini", "[redirect]\npath = " + strMiddle + "\n");
  EXPECT_EQ(FindIni(strFirst), strLast);

  // A missing file has no redirection: it is the result.
  EXPECT_EQ(FindIni(dir.File("missing.ini")), dir.File("missing.ini"));
}

TEST(IniChain, ChainIsBoundedAtSixteenFiles) {
  TempDir dir;
  // file0 -> file1 -> ... -> file<n-1>; the last one has no redirection.
  auto WriteChain = [&dir](const std::string& strPrefix, int nFiles) {
    for (int i = 0; i < nFiles; ++i) {
      std::string strNext = dir.File(strPrefix + std::to_string(i + 1) + ".ini");
      dir.WriteText(strPrefix + std::to_string(i) + ".ini",
                    i + 1 < nFiles ? "[Redirect]\nPath=" + strNext + "\n" : "");
    }
    return dir.File(strPrefix + "0.ini");
  };
  DebugCapture capture;
  std::string strSixteen = WriteChain("a", MOSRI_MAX_REDIRECT_FILES);
  EXPECT_EQ(FindIni(strSixteen), dir.File("a15.ini"));
  EXPECT_EQ(capture.Text(), "");

  std::string strSeventeen = WriteChain("b", MOSRI_MAX_REDIRECT_FILES + 1);
  EXPECT_EQ(FindIni(strSeventeen), "");
  EXPECT_EQ(capture.Text(),
            "[Mosri_Error] Redirect chain from " + strSeventeen + " is longer than 16 files.\n");
}

TEST(IniChain, CycleEndsWithAnError) {
  TempDir dir;
  std::string strA = dir.File("a.ini");
  std::string strB = dir.File("b.ini");
  dir.WriteText("a.ini", "[Redirect]\nPath=" + strB + "\n");
  dir.WriteText("b.ini", "[Redirect]\nPath=" + strA + "\n");
  std::string strSelf = dir.WriteText("self.ini", "[Redirect]\nPath=" + dir.File("self.ini") + "\n");

  DebugCapture capture;
  EXPECT_EQ(FindIni(strA), "");
  EXPECT_EQ(FindIni(strSelf), "");
  std::vector<std::string> lines = capture.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "[Mosri_Error] Redirect chain from " + strA + " is longer than 16 files.");
  EXPECT_EQ(lines[1], "[Mosri_Error] Redirect chain from " + strSelf + " is longer than 16 files.");
}

TEST(IniChain, StartBesideTheExecutable) {
  const std::string strExe = mosri_test::ExeDirectory();
  EXPECT_EQ(std::string(GetExeDirectory()), strExe);
  EXPECT_EQ(GetExeDirectory(), GetExeDirectory());  // cached: the same buffer every time

  // Nothing beside the test programs is named like this, so there is no redirection to follow.
  EXPECT_EQ(FindIni("no-such-folder\\x.ini"), strExe + "\\no-such-folder\\x.ini");
  if (!mosri_test::FileExists(strExe + "\\Mosri.ini")) {
    EXPECT_EQ(FindIni(""), strExe + "\\Mosri.ini");
    char szOut[MOSRI_INI_PATH_CHARS] = {0};
    FindIniFile(nullptr, szOut, sizeof szOut);
    EXPECT_EQ(std::string(szOut), strExe + "\\Mosri.ini");
  }
}

TEST(IniChain, LengthLimitsOfTheStartFile) {
  const std::string strExe = mosri_test::ExeDirectory();
  // "<exe>\<name>" of exactly 259 characters: the second variant keeps it, the first cuts one.
  ASSERT_LT(strExe.size() + 2, 250u);
  std::string strName = "n" + std::string(259 - strExe.size() - 2, 'x');
  std::string strWhole = strExe + "\\" + strName;
  ASSERT_EQ(strWhole.size(), 259u);
  EXPECT_EQ(FindIni(strName, LOCATOR_SECOND), strWhole);
  EXPECT_EQ(FindIni(strName, LOCATOR_FIRST), strWhole.substr(0, 258));
  EXPECT_EQ(FindIni(strName + "yyyy", LOCATOR_SECOND), strWhole);  // the rest is cut

  // An absolute start path longer than a path buffer names no file.
  EXPECT_EQ(FindIni("D:\\" + std::string(300, 'a')), "");
  // A result that does not fit the caller's buffer leaves it empty.
  EXPECT_EQ(FindIni("D:\\app\\Mosri.ini", LOCATOR_SECOND, 16), "");
  EXPECT_EQ(FindIni("D:\\app\\Mosri.ini", LOCATOR_SECOND, 17), "D:\\app\\Mosri.ini");
}
