// Texts on the wire are UTF-8; in the module they are in the ANSI code page (936 on both
// targets of the tests).
#include "wire/TextConversion.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "platform/Win32.h"

namespace {

const std::string kAnsiSafety = "\xB0\xB2\xC8\xAB";          // "安全" in code page 936
const std::string kUtf8Safety = "\xE5\xAE\x89\xE5\x85\xA8";  // the same in UTF-8

std::string Repeat(const std::string& strText, int nTimes) {
  std::string strOut;
  for (int i = 0; i < nTimes; ++i) strOut += strText;
  return strOut;
}

struct Case {
  const char* lpszName;
  std::string strSource;
  int nSourceLength;  // -1: the source's size
  int nCapacity;
  int nResult;
  std::string strDestination;  // after the call; the destination starts as "~~~..."
};

// Runs a conversion on a destination pre-filled with '~' (so "left alone" is visible) and
// returns what the destination holds up to its terminator, or all of it when there is none.
std::string Convert(int (*pfnConvert)(char*, int, const char*, int), const Case& c, int* pResult) {
  std::vector<char> dst(c.nCapacity > 0 ? c.nCapacity : 1, '~');
  const int nLength = c.nSourceLength < 0 ? int(c.strSource.size()) : c.nSourceLength;
  *pResult = pfnConvert(dst.data(), c.nCapacity, c.strSource.data(), nLength);
  return std::string(dst.data(), strnlen(dst.data(), dst.size()));
}

TEST(TextConversion, AnsiToUtf8) {
  const Case cases[] = {
      {"ascii", "abc", -1, 16, 1, "abc"},
      {"chinese counts its UTF-8 bytes", kAnsiSafety, -1, 16, 1, kUtf8Safety},
      {"ascii, then chinese", "ab" + kAnsiSafety, -1, 16, 1, "ab" + kUtf8Safety},
      {"chinese, then ascii", kAnsiSafety + "ab", -1, 16, 1, kUtf8Safety + "ab"},
      {"empty text empties the destination", "", -1, 16, 1, ""},
      {"source length equal to capacity: left alone", "abcd", -1, 4, 0, "~~~~"},
      {"capacity 0: left alone", "a", -1, 0, 0, "~"},
      // 4 ANSI bytes fit in 6, their 6 UTF-8 bytes and terminator do not.
      {"UTF-8 form too long: emptied", kAnsiSafety, -1, 6, 0, ""},
      {"UTF-8 form and terminator fill the capacity", kAnsiSafety, -1, 7, 1, kUtf8Safety},
      {"the text ends at an embedded terminator", std::string("ab\0cd", 5), -1, 16, 1, "ab"},
      {"a terminator first: empty", std::string("\0a", 2), -1, 16, 1, ""},
      {"longer than a record field", Repeat(kAnsiSafety, 300), -1, 2000, 1, Repeat(kUtf8Safety, 300)},
      {"longer than a record field, UTF-8 form too long: emptied", Repeat(kAnsiSafety, 300), -1, 1201, 0, ""},
  };
  for (const Case& c : cases) {
    int nResult;
    EXPECT_EQ(c.strDestination, Convert(&AnsiToUtf8, c, &nResult)) << c.lpszName;
    EXPECT_EQ(c.nResult, nResult) << c.lpszName;
    // The form that answers the length: the same text, or -1 where AnsiToUtf8 fails.
    const std::string strText = Convert(&AnsiToUtf8Text, c, &nResult);
    EXPECT_EQ(c.nResult ? int(c.strDestination.size()) : -1, nResult) << c.lpszName;
    if (c.nResult) {
      EXPECT_EQ(c.strDestination, strText) << c.lpszName;
    }
  }
}

TEST(TextConversion, Utf8ToAnsi) {
  const std::string k128(128, 'm');
  const Case cases[] = {
      {"ascii", "abc", -1, 16, 1, "abc"},
      {"chinese", kUtf8Safety, -1, 16, 1, kAnsiSafety},
      {"ascii, then chinese", "ab" + kUtf8Safety, -1, 16, 1, "ab" + kAnsiSafety},
      {"only the given bytes", "abcdef", 3, 16, 1, "abc"},
      {"a message of 128 bytes fits the 129-character field", k128, -1, 129, 1, k128},
      {"one of 129 bytes does not: left alone", k128 + "m", -1, 129, 0, std::string(129, '~')},
      {"empty text: left alone", "", -1, 16, 0, std::string(16, '~')},
      {"the text ends at an embedded terminator", std::string("ab\0cd", 5), -1, 16, 1, "ab"},
      {"longer than a record field", Repeat(kUtf8Safety, 300), -1, 1801, 1, Repeat(kAnsiSafety, 300)},
  };
  for (const Case& c : cases) {
    int nResult;
    EXPECT_EQ(c.strDestination, Convert(&Utf8ToAnsi, c, &nResult)) << c.lpszName;
    EXPECT_EQ(c.nResult, nResult) << c.lpszName;
  }
}

// ASCII texts are copied rather than converted: each of the 127 characters must come out as
// the system's own conversion through UTF-16 makes it.
TEST(TextConversion, AsciiAsTheSystemConvertsIt) {
  struct Direction {
    const char* lpszName;
    int (*pfnConvert)(char*, int, const char*, int);
    UINT nFrom;
    UINT nTo;
  };
  const Direction directions[] = {{"ANSI to UTF-8", &AnsiToUtf8, CP_ACP, CP_UTF8},
                                  {"UTF-8 to ANSI", &Utf8ToAnsi, CP_UTF8, CP_ACP}};
  for (const Direction& d : directions) {
    for (int c = 1; c < 0x80; ++c) {
      const char szSource[] = {'<', static_cast<char>(c), '>'};
      WCHAR wide[8] = {};
      const int nWide = MultiByteToWideChar(d.nFrom, 0, szSource, 3, wide, 8);
      char szExpected[8] = {};
      ASSERT_EQ(3, WideCharToMultiByte(d.nTo, 0, wide, nWide, szExpected, 7, nullptr, nullptr)) << c;
      char szConverted[8];
      memset(szConverted, '~', sizeof szConverted);
      EXPECT_EQ(1, d.pfnConvert(szConverted, sizeof szConverted, szSource, 3)) << d.lpszName << " " << c;
      EXPECT_EQ(0, memcmp(szExpected, szConverted, sizeof szConverted)) << d.lpszName << " " << c;
    }
  }
}

TEST(TextConversion, NullPointersDoNothing) {
  char szDst[8] = "keep";
  EXPECT_EQ(0, AnsiToUtf8(szDst, sizeof szDst, nullptr, 1));
  EXPECT_EQ(0, Utf8ToAnsi(szDst, sizeof szDst, nullptr, 1));
  EXPECT_STREQ("keep", szDst);
  EXPECT_EQ(0, AnsiToUtf8(nullptr, 8, "a", 1));
  EXPECT_EQ(0, Utf8ToAnsi(nullptr, 8, "a", 1));
}

}  // namespace
