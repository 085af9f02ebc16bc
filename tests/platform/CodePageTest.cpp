// MultiByteToWideChar and WideCharToMultiByte with code page 936 (the ANSI code page of both
// targets here), UTF-8 and 1252: text both ways, what Windows puts for invalid input, size
// queries and buffers that are too small.
#include <gtest/gtest.h>

#include <string>

#include "platform/Win32.h"

namespace {

const char kAnquan936[] = "\xb0\xb2\xc8\xab";  // "安全"
const char kAnquanUtf8[] = "\xe5\xae\x89\xe5\x85\xa8";
const WCHAR kAnquan[] = {0x5B89, 0x5168, 0};

// The whole conversion, or the last error when it fails.
struct Wide {
  std::u16string strText;
  DWORD dwError;
};

Wide ToWide(UINT nCodePage, DWORD dwFlags, const std::string& strSrc) {
  WCHAR buffer[64];
  SetLastError(0);
  int n = MultiByteToWideChar(nCodePage, dwFlags, strSrc.data(), (int)strSrc.size(), buffer, 64);
  return Wide{std::u16string((const char16_t*)buffer, n > 0 ? (size_t)n : 0), n > 0 ? 0 : GetLastError()};
}

struct Narrow {
  std::string strText;
  DWORD dwError;
  BOOL bUsedDefault;
};

Narrow ToNarrow(UINT nCodePage, DWORD dwFlags, const std::u16string& strSrc) {
  char buffer[64];
  BOOL bUsed = 7;
  SetLastError(0);
  int n = WideCharToMultiByte(nCodePage, dwFlags, (const WCHAR*)strSrc.data(), (int)strSrc.size(), buffer, 64,
                              nullptr, nCodePage == CP_UTF8 ? nullptr : &bUsed);
  return Narrow{std::string(buffer, n > 0 ? (size_t)n : 0), n > 0 ? 0 : GetLastError(), bUsed};
}

TEST(CodePageTest, AnsiCodePageIs936) {
  EXPECT_EQ(936u, GetACP());
  EXPECT_EQ(u"\u5B89\u5168", ToWide(CP_ACP, 0, kAnquan936).strText);
}

struct RoundTrip {
  UINT nCodePage;
  const char* lpszBytes;
  std::u16string strWide;
};

TEST(CodePageTest, ConvertsTextBothWays) {
  const RoundTrip kCases[] = {
      {936, "\xb0\xb2\xc8\xab", u"\u5B89\u5168"},
      {936, "abc \x80", u"abc \u20AC"},  // the euro sign is one byte
      {936, "\xa8\xa6", u"\u00E9"},
      {936, "\xaa\xa1", u"\uE000"},  // user-defined area
      {CP_UTF8, "\xe5\xae\x89\xe5\x85\xa8", u"\u5B89\u5168"},
      {CP_UTF8, "\xf0\x9f\x98\x80", u"\U0001F600"},  // a surrogate pair
      {CP_UTF8, "a\xc3\xa9", u"a\u00E9"},
      {1252, "\x80\xe9", u"\u20AC\u00E9"},
      {1252, "\x81\x8d", u"\u0081\u008D"},  // the undefined bytes map to C1
  };
  for (const RoundTrip& c : kCases) {
    EXPECT_EQ(c.strWide, ToWide(c.nCodePage, MB_ERR_INVALID_CHARS, c.lpszBytes).strText)
        << c.nCodePage << " " << c.lpszBytes;
    Narrow back = ToNarrow(c.nCodePage, 0, c.strWide);
    EXPECT_EQ(c.lpszBytes, back.strText) << c.nCodePage;
    if (c.nCodePage != CP_UTF8) {
      EXPECT_FALSE(back.bUsedDefault) << c.nCodePage;
    }
  }
}

// Every pair of a lead byte (81-FE) and a trail byte (40-FE but 7F) is one character of 936
// (the free ones in the private use area), and goes back to the same two bytes.
TEST(CodePageTest, EveryDoubleByteOf936RoundTrips) {
  int nChecked = 0;
  for (int nLead = 0x81; nLead <= 0xFE; ++nLead) {
    for (int nTrail = 0x40; nTrail <= 0xFE; ++nTrail) {
      if (nTrail == 0x7F) continue;
      const char pair[2] = {(char)nLead, (char)nTrail};
      WCHAR cWide = 0;
      ASSERT_EQ(1, MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, pair, 2, &cWide, 1))
          << nLead << " " << nTrail;
      char back[2] = {0, 0};
      BOOL bUsed = TRUE;
      ASSERT_EQ(2, WideCharToMultiByte(936, 0, &cWide, 1, back, 2, nullptr, &bUsed))
          << nLead << " " << nTrail;
      ASSERT_EQ(std::string(pair, 2), std::string(back, 2));
      ASSERT_FALSE(bUsed);
      ++nChecked;
    }
  }
  EXPECT_EQ(126 * 190, nChecked);
}

struct InvalidCase {
  UINT nCodePage;
  std::string strBytes;
  std::u16string strReplaced;  // what flags 0 give
};

// Without MB_ERR_INVALID_CHARS invalid sequences are replaced ('?' in 936, U+FFFD in UTF-8,
// as much of a bad sequence as Windows takes at a time); with it the call fails with 1113.
TEST(CodePageTest, ReplacesOrRejectsInvalidBytes) {
  const InvalidCase kCases[] = {
      {936, "a\xb0", u"a?"},                                         // a lead byte at the end
      {936, "\xb0 z", u"?z"},                                        // a lead byte takes the byte after it
      {936, std::string("\xb0\0z", 3), std::u16string(u"?\0z", 3)},  // but not a NUL
      {936, "\x81\x7f", u"?"},
      {936, "\x81\x30", u"?"},
      {936, "\xff", u"\uF8F5"},
      {CP_UTF8,
       "a\xe5\xae"
       "b",
       u"a\uFFFDb"},  // a cut sequence is one character
      {CP_UTF8, "a\xe5\xae", u"a\uFFFD"},
      {CP_UTF8, "\xc0\x80", u"\uFFFD\uFFFD"},                // overlong
      {CP_UTF8, "\xed\xa0\x80", u"\uFFFD\uFFFD"},            // an encoded surrogate
      {CP_UTF8, "\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {CP_UTF8, "\x80\xbf", u"\uFFFD\uFFFD"},                // stray continuation bytes
      {CP_UTF8, "\xfe", u"\uFFFD"},
  };
  for (const InvalidCase& c : kCases) {
    Wide replaced = ToWide(c.nCodePage, 0, c.strBytes);
    EXPECT_EQ(c.strReplaced, replaced.strText) << c.nCodePage << " " << c.strBytes;
    EXPECT_EQ(0u, replaced.dwError);
    Wide rejected = ToWide(c.nCodePage, MB_ERR_INVALID_CHARS, c.strBytes);
    EXPECT_EQ(u"", rejected.strText) << c.nCodePage << " " << c.strBytes;
    EXPECT_EQ((DWORD)ERROR_NO_UNICODE_TRANSLATION, rejected.dwError) << c.nCodePage << " " << c.strBytes;
  }
}

TEST(CodePageTest, UnmappableAndLoneSurrogates) {
  const std::u16string strLone(
      u"\xD800"
      u"a",
      2);
  Narrow n936 = ToNarrow(936, 0, u"\U0001F600");  // no such character in 936
  EXPECT_EQ("??", n936.strText);
  EXPECT_TRUE(n936.bUsedDefault);
  EXPECT_EQ("?a", ToNarrow(936, 0, strLone).strText);

  char buffer[8];
  BOOL bUsed = FALSE;
  int n = WideCharToMultiByte(936, 0, (const WCHAR*)u"\U0001F600x", 3, buffer, 8, "*", &bUsed);
  EXPECT_EQ("**x", std::string(buffer, n > 0 ? n : 0));
  EXPECT_TRUE(bUsed);

  EXPECT_EQ(
      "\xef\xbf\xbd"
      "a",
      ToNarrow(CP_UTF8, 0, strLone).strText);
  Narrow rejected = ToNarrow(CP_UTF8, WC_ERR_INVALID_CHARS, strLone);
  EXPECT_EQ("", rejected.strText);
  EXPECT_EQ((DWORD)ERROR_NO_UNICODE_TRANSLATION, rejected.dwError);
}

// Output size 0 asks for the size; a buffer one short fails with 122 and result 0; -1 as
// the input length takes the terminating NUL along.
TEST(CodePageTest, SizeQueriesAndSmallBuffers) {
  WCHAR wide[8];
  char narrow[8];
  EXPECT_EQ(2, MultiByteToWideChar(936, 0, kAnquan936, 4, nullptr, 0));
  EXPECT_EQ(3, MultiByteToWideChar(936, 0, kAnquan936, -1, nullptr, 0));
  EXPECT_EQ(2, MultiByteToWideChar(CP_UTF8, 0, kAnquanUtf8, 6, nullptr, 0));
  EXPECT_EQ(4, WideCharToMultiByte(936, 0, kAnquan, 2, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(5, WideCharToMultiByte(936, 0, kAnquan, -1, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(6, WideCharToMultiByte(CP_UTF8, 0, kAnquan, 2, nullptr, 0, nullptr, nullptr));

  EXPECT_EQ(3, MultiByteToWideChar(936, 0, kAnquan936, -1, wide, 3));
  EXPECT_EQ(std::u16string(u"\u5B89\u5168\0", 3), std::u16string((const char16_t*)wide, 3));
  EXPECT_EQ(5, WideCharToMultiByte(936, 0, kAnquan, -1, narrow, 5, nullptr, nullptr));
  EXPECT_STREQ(kAnquan936, narrow);

  struct Short {
    const char* lpszWhat;
    int nResult;
  };
  SetLastError(0);
  const Short kShort[] = {
      {"936 to wide", MultiByteToWideChar(936, 0, kAnquan936, 4, wide, 1)},
      {"UTF-8 to wide", MultiByteToWideChar(CP_UTF8, 0, kAnquanUtf8, 6, wide, 1)},
      {"wide to 936, half a character room",
       WideCharToMultiByte(936, 0, kAnquan, 2, narrow, 3, nullptr, nullptr)},
      {"wide to UTF-8", WideCharToMultiByte(CP_UTF8, 0, kAnquan, 2, narrow, 5, nullptr, nullptr)},
      {"NUL left out", WideCharToMultiByte(936, 0, kAnquan, -1, narrow, 4, nullptr, nullptr)},
  };
  for (const Short& c : kShort) EXPECT_EQ(0, c.nResult) << c.lpszWhat;
  EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
}

TEST(CodePageTest, RejectsBadArguments) {
  static WCHAR wide[4];
  static char narrow[4];
  struct Bad {
    const char* lpszWhat;
    int (*call)();
    DWORD dwError;
  };
  const Bad kCases[] = {
      {"empty input", [] { return MultiByteToWideChar(936, 0, "a", 0, wide, 4); }, ERROR_INVALID_PARAMETER},
      {"no input", [] { return MultiByteToWideChar(936, 0, nullptr, 1, wide, 4); }, ERROR_INVALID_PARAMETER},
      {"size without output", [] { return MultiByteToWideChar(936, 0, "a", 1, nullptr, 4); },
       ERROR_INVALID_PARAMETER},
      {"unknown code page", [] { return MultiByteToWideChar(999, 0, "a", 1, wide, 4); },
       ERROR_INVALID_PARAMETER},
      {"unknown flag", [] { return MultiByteToWideChar(936, 0x10, "a", 1, wide, 4); }, ERROR_INVALID_FLAGS},
      {"wide: empty input",
       [] { return WideCharToMultiByte(936, 0, kAnquan, 0, narrow, 4, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"wide: no input", [] { return WideCharToMultiByte(936, 0, nullptr, 1, narrow, 4, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"wide: unknown code page",
       [] { return WideCharToMultiByte(999, 0, kAnquan, 1, narrow, 4, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"wide: unknown flag",
       [] { return WideCharToMultiByte(936, 0x10000, kAnquan, 1, narrow, 4, nullptr, nullptr); },
       ERROR_INVALID_FLAGS},
  };
  for (const Bad& c : kCases) {
    SetLastError(0);
    EXPECT_EQ(0, c.call()) << c.lpszWhat;
    EXPECT_EQ(c.dwError, GetLastError()) << c.lpszWhat;
  }
}

}  // namespace
