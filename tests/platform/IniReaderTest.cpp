// GetPrivateProfileStringA against what real configuration files contain. Wine is the
// reference: these cases give the same bytes on both targets.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "platform/Win32.h"
#include "support/FileKinds.h"
#include "support/TempDir.h"

namespace {

// One file with the things hand-written INI files have: mixed case, blanks and tabs, quotes,
// comments, CRLF and LF, keys without '=', a repeated section and key, GBK text, letters of
// other scripts.
const char kIni[] =
    "top=before any section\n"
    "[Login]\r\n"
    "  Server =  auth.example.net  \r\n"
    "\tPort\t=\t8000\t\r\n"
    "Quoted = \"  spaced out  \"\n"
    "Single='x'\n"
    "Unbalanced=\"open\n"
    "LoneQuote=\"\n"
    "Inner=a\"b\"c\n"
    "Equals=a = b\n"
    "Empty=\n"
    "Bare\n"
    "; Commented=yes\n"
    "  ;Indented=yes\n"
    "Long=0123456789\n"
    "Twice=first\n"
    "Twice=second\n"
    "Name=\xb0\xb2\xc8\xab\n"  // "安全" in code page 936
    "[ Spaced Section ]\n"
    "a=1\n"
    "[login]\n"
    "Extra=hidden by the first [Login]\n"
    "[\xd5\xcb\xba\xc5]\n"          // "账号"
    "\xc3\xdc\xc2\xeb=\xd6\xb5\n"   // "密码" = "值"
    "[\xa6\xa1\xa7\xa5\xa3\xc1]\n"  // "ΑДＡ": Greek, Cyrillic, full width
    "Key=letters\n";

class IniReaderTest : public ::testing::Test {
 protected:
  IniReaderTest() : m_strFile(m_dir.WriteText("config\\test.ini", kIni)) {}

  // The value and the result, read with an nSize-byte buffer that is checked for writes
  // past its end.
  std::string Read(const char* lpszSection, const char* lpszKey, const char* lpszDefault, DWORD nSize,
                   DWORD* pResult, const std::string* pFile = nullptr) {
    char buffer[128];
    memset(buffer, '#', sizeof(buffer));
    *pResult = GetPrivateProfileStringA(lpszSection, lpszKey, lpszDefault, buffer, nSize,
                                        (pFile ? *pFile : m_strFile).c_str());
    EXPECT_EQ('#', buffer[nSize]) << "wrote past the buffer";
    EXPECT_LT(*pResult, nSize);
    return std::string(buffer, std::min<size_t>(*pResult, sizeof(buffer)));
  }

  mosri_test::TempDir m_dir;
  std::string m_strFile;
};

struct ValueCase {
  const char* lpszSection;
  const char* lpszKey;
  const char* lpszDefault;
  const char* lpszExpected;
};

TEST_F(IniReaderTest, FindsValuesAsWindowsReadsThem) {
  const ValueCase kCases[] = {
      {"Login", "Server", "", "auth.example.net"},        // blanks around name and value
      {"LOGIN", "server", "", "auth.example.net"},        // case of section and key
      {"  Login ", " SERVER  ", "", "auth.example.net"},  // blanks around the asked names
      {"Login", "Port", "", "8000"},                      // tabs count as blanks
      {"Login", "Quoted", "", "  spaced out  "},          // quotes removed, blanks inside kept
      {"Login", "Single", "", "x"},
      {"Login", "Unbalanced", "", "\"open"},  // no matching quote: kept
      {"Login", "LoneQuote", "", "\""},
      {"Login", "Inner", "", "a\"b\"c"},
      {"Login", "Equals", "", "a = b"},         // the first '=' splits
      {"Login", "Empty", "default", ""},        // an empty value is a value
      {"Login", "Bare", "default", "default"},  // a key without '=' has none
      {"Login", "Commented", "default", "default"},
      {"Login", "Indented", "default", "default"},
      {"Login", "Twice", "", "first"},  // the first of a repeated key
      {"Login", "Name", "", "\xb0\xb2\xc8\xab"},
      {"Spaced Section", "a", "", "1"},                          // blanks inside the brackets dropped
      {"login", "Extra", "default", "default"},                  // only the first section of a name
      {"", "top", "", "before any section"},                     // keys before any section
      {"\xd5\xcb\xba\xc5", "\xc3\xdc\xc2\xeb", "", "\xd6\xb5"},  // GBK names and value
      {"\xa6\xa1\xa7\xa5\xa3\xc1", "KEY", "", "letters"},
      {"\xa6\xc1\xa7\xd5\xa3\xe1", "Key", "default",
       "default"},  // "αдａ": only A to Z without regard to case
      {"Login", "Missing", "default", "default"},
      {"Missing", "Server", "default", "default"},
      {"Login", "Missing", "trailing   ", "trailing"},  // blanks after a default dropped
      {"Login", "Missing", "\"quoted\"", "quoted"},     // a default is unquoted like a value
      {"Login", "Missing", nullptr, ""},
  };
  for (const ValueCase& c : kCases) {
    DWORD nResult = 0;
    std::string strValue = Read(c.lpszSection, c.lpszKey, c.lpszDefault, 64, &nResult);
    EXPECT_EQ(c.lpszExpected, strValue) << "[" << c.lpszSection << "] " << c.lpszKey;
    EXPECT_EQ(strlen(c.lpszExpected), nResult) << "[" << c.lpszSection << "] " << c.lpszKey;
  }
}

struct CutCase {
  const char* lpszKey;
  DWORD nSize;
  const char* lpszExpected;
};

// A value longer than the buffer is cut to nSize - 1 bytes and terminated; the result is
// the number of bytes copied.
TEST_F(IniReaderTest, CutsTheValueToTheBuffer) {
  const CutCase kCases[] = {
      {"Long", 11, "0123456789"},
      {"Long", 10, "012345678"},
      {"Long", 2, "0"},
      {"Long", 1, ""},
      {"Quoted", 3, "  "},  // quotes go first, the rest is cut
      {"Quoted", 16, "  spaced out  "},
      {"Name", 5, "\xb0\xb2\xc8\xab"},
      {"Name", 3, "\xb0\xb2"},  // whole characters only
  };
  for (const CutCase& c : kCases) {
    DWORD nResult = 0;
    EXPECT_EQ(c.lpszExpected, Read("Login", c.lpszKey, "", c.nSize, &nResult))
        << c.lpszKey << " in " << c.nSize;
    EXPECT_EQ(strlen(c.lpszExpected), nResult) << c.lpszKey << " in " << c.nSize;
  }
}

// A missing file, a folder, a FIFO and a device all read as no file, at once: the FIFO is not
// waited on for a writer.
TEST_F(IniReaderTest, NoFileToReadGivesTheDefault) {
  std::string strMissing = m_dir.File("no\\such.ini");
  std::string strFolder = m_dir.Path();
  mosri_test::Fifo fifo(m_dir.File("fifo.ini"));
  ASSERT_TRUE(fifo.Made());
  std::string strFifo = fifo.Path();
  std::string strDevice = mosri_test::NullDevice();
  for (const std::string* pFile : {&strMissing, &strFolder, &strFifo, &strDevice}) {
    DWORD nResult = 0;
    EXPECT_EQ("fallback", Read("Login", "Server", "fallback  ", 64, &nResult, pFile)) << *pFile;
    EXPECT_EQ("fall", Read("Login", "Server", "fallback", 5, &nResult, pFile)) << *pFile;
    EXPECT_EQ("", Read("Login", "Server", nullptr, 64, &nResult, pFile)) << *pFile;
    EXPECT_EQ(0u, nResult);
  }
}

TEST_F(IniReaderTest, TakesBothPathSeparators) {
  std::string strForward = m_strFile;
  std::replace(strForward.begin(), strForward.end(), '\\', '/');
  DWORD nResult = 0;
  EXPECT_EQ("8000", Read("Login", "Port", "", 64, &nResult, &strForward));
}

TEST_F(IniReaderTest, NoBufferNoResult) {
  char c = '#';
  EXPECT_EQ(0u, GetPrivateProfileStringA("Login", "Server", "x", nullptr, 64, m_strFile.c_str()));
  EXPECT_EQ(0u, GetPrivateProfileStringA("Login", "Server", "x", &c, 0, m_strFile.c_str()));
  EXPECT_EQ('#', c);
}

// A file with a byte-order mark is UTF-8 or UTF-16; names are still asked and values handed
// back in the ANSI code page (936).
TEST_F(IniReaderTest, ReadsUnicodeFilesWithByteOrderMark) {
  const char kUtf16[] = "\xFF\xFE[\0\x26\x8D\xF7\x53]\0\n\0N\0=\0\x89\x5B\x68\x51";
  std::string strFiles[] = {
      m_dir.WriteText("utf8.ini", "\xEF\xBB\xBF[\xE8\xB4\xA6\xE5\x8F\xB7]\nN=\xE5\xAE\x89\xE5\x85\xA8\n"),
      m_dir.WriteBytes("utf16.ini", kUtf16, sizeof(kUtf16) - 1),
  };
  for (const std::string& strFile : strFiles) {
    DWORD nResult = 0;
    EXPECT_EQ("\xb0\xb2\xc8\xab", Read("\xd5\xcb\xba\xc5", "n", "", 64, &nResult, &strFile)) << strFile;
  }
}

// A NULL key lists the section's keys (those with '='), a NULL section the section names:
// each name with its NUL, and one more NUL at the end.
TEST_F(IniReaderTest, ListsKeysAndSections) {
  std::string strFile = m_dir.WriteText("list.ini", "[One]\na=1\n; note\nbb=2\nccc\n[Two]\n[one]\n");
  char buffer[64];
  memset(buffer, '#', sizeof(buffer));
  DWORD nResult = GetPrivateProfileStringA("one", nullptr, "", buffer, sizeof(buffer), strFile.c_str());
  EXPECT_EQ(std::string("a\0bb\0\0", 6), std::string(buffer, nResult + 1));

  nResult = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof(buffer), strFile.c_str());
  EXPECT_EQ(std::string("One\0Two\0one\0\0", 13), std::string(buffer, nResult + 1));

  // Too small: the last name is cut and the result is nSize - 2.
  memset(buffer, '#', sizeof(buffer));
  nResult = GetPrivateProfileStringA("One", nullptr, "", buffer, 6, strFile.c_str());
  EXPECT_EQ(4u, nResult);
  EXPECT_EQ(std::string("a\0bb\0", 5), std::string(buffer, 5));
  EXPECT_EQ('#', buffer[6]);

  memset(buffer, '#', sizeof(buffer));
  nResult = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, 7, strFile.c_str());
  EXPECT_EQ(5u, nResult);
  EXPECT_EQ(std::string("One\0T\0", 6), std::string(buffer, 6));
  EXPECT_EQ('#', buffer[7]);

  nResult = GetPrivateProfileStringA("Two", nullptr, "none", buffer, sizeof(buffer), strFile.c_str());
  EXPECT_EQ("none", std::string(buffer, nResult));
  // The section named exactly so: blanks around the name are not dropped here.
  nResult = GetPrivateProfileStringA(" One ", nullptr, "none", buffer, sizeof(buffer), strFile.c_str());
  EXPECT_EQ("none", std::string(buffer, nResult));
}

}  // namespace
