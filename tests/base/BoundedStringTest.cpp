// The bounded string routines and the debugger-output routine.
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "base/BoundedString.h"
#include "base/DebugOutput.h"
#include "support/DebugCapture.h"

namespace {

// A destination filled with a marker, so that "unchanged" can be checked.
struct Destination {
  char szData[16];
  Destination() { memcpy(szData, "old", 4); }
};

struct CopyCase {
  const char* lpszName;
  bool bNullDst;
  int nDstSize;
  const char* lpszSrc;
  int nExpected;
  const char* lpszAfter;  // the destination afterwards
};

TEST(BoundedCopy, ResultsAndDestination) {
  const CopyCase cases[] = {
      {"size 0", false, 0, "abc", 34, "old"},
      {"size 0 wins over a null destination", true, 0, "abc", 34, "old"},
      {"null destination", true, 10, "abc", 22, "old"},
      {"negative size", false, -1, "abc", 22, "old"},
      {"null source", false, 10, nullptr, 22, "old"},
      {"source one too long", false, 4, "abcd", 34, "old"},
      {"source fills the buffer", false, 4, "abc", 0, "abc"},
      {"empty source", false, 4, "", 0, ""},
  };
  for (const CopyCase& c : cases) {
    Destination dst;
    EXPECT_EQ(c.nExpected, BoundedCopy(c.bNullDst ? nullptr : dst.szData, c.nDstSize, c.lpszSrc))
        << c.lpszName;
    EXPECT_STREQ(c.lpszAfter, dst.szData) << c.lpszName;
  }
}

TEST(BoundedAppend, ResultsAndDestination) {
  const CopyCase cases[] = {
      {"size 0", false, 0, "x", 34, "old"},
      {"null destination", true, 10, "x", 22, "old"},
      {"null source", false, 10, nullptr, 22, "old"},
      {"does not fit", false, 6, "abc", 34, "old"},
      {"fills the buffer", false, 7, "abc", 0, "oldabc"},
      {"empty source", false, 4, "", 0, "old"},
  };
  for (const CopyCase& c : cases) {
    Destination dst;
    EXPECT_EQ(c.nExpected, BoundedAppend(c.bNullDst ? nullptr : dst.szData, c.nDstSize, c.lpszSrc))
        << c.lpszName;
    EXPECT_STREQ(c.lpszAfter, dst.szData) << c.lpszName;
  }
}

TEST(BoundedAppend, DestinationWithoutTerminatorIsRefused) {
  char szData[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(22, BoundedAppend(szData, sizeof szData, ""));
  EXPECT_EQ(0, memcmp(szData, "abcd", 4));
}

TEST(BoundedCopyN, ResultsAndDestination) {
  struct Case {
    const char* lpszName;
    int nDstSize;
    const char* lpszSrc;
    int nCount;
    int nExpected;
    const char* lpszAfter;
  } const cases[] = {
      {"count fills the buffer", 4, "abcdef", 3, 0, "abc"},
      {"count one too many empties the destination", 4, "abcdef", 4, 22, ""},
      {"short source", 8, "ab", 5, 0, "ab"},
      {"count 0", 4, "abc", 0, 22, "old"},
      {"size 0", 0, "abc", 1, 22, "old"},
      {"null source", 4, nullptr, 1, 22, "old"},
  };
  for (const auto& c : cases) {
    Destination dst;
    EXPECT_EQ(c.nExpected, BoundedCopyN(dst.szData, c.nDstSize, c.lpszSrc, c.nCount)) << c.lpszName;
    EXPECT_STREQ(c.lpszAfter, dst.szData) << c.lpszName;
  }
  EXPECT_EQ(22, BoundedCopyN(nullptr, 4, "abc", 1));
}

TEST(BoundedCopyN, PadsAShortSourceWithTerminators) {
  char szData[8];
  memset(szData, 'x', sizeof szData);
  ASSERT_EQ(0, BoundedCopyN(szData, sizeof szData, "ab", 5));
  EXPECT_EQ(0, memcmp(szData, "ab\0\0\0\0xx", 8));
}

int Format(char* pBuf, int nBufSize, int nMaxCount, const char* lpszFormat, ...) {
  va_list args;
  va_start(args, lpszFormat);
  int nResult = BoundedFormat(pBuf, nBufSize, nMaxCount, lpszFormat, args);
  va_end(args);
  return nResult;
}

TEST(BoundedFormat, LimitsAndResults) {
  struct Case {
    const char* lpszName;
    int nBufSize;
    int nMaxCount;
    int nExpected;
    const char* lpszAfter;
  } const cases[] = {
      {"cut by the buffer", 8, -1, -1, "0123456"},
      {"cut by the count", 8, 3, -1, "012"},
      {"count larger than the buffer", 8, 100, -1, "0123456"},
      {"fits", 16, -1, 10, "0123456789"},
      {"fits the count exactly", 16, 10, 10, "0123456789"},
      {"count 0", 8, 0, -1, "old"},
      {"count -2", 8, -2, -1, "old"},
      {"size 0", 0, -1, -1, "old"},
  };
  for (const auto& c : cases) {
    Destination dst;
    EXPECT_EQ(c.nExpected, Format(dst.szData, c.nBufSize, c.nMaxCount, "%s", "0123456789")) << c.lpszName;
    EXPECT_STREQ(c.lpszAfter, dst.szData) << c.lpszName;
  }
  EXPECT_EQ(-1, Format(nullptr, 8, -1, "%d", 1));
  Destination dst;
  EXPECT_EQ(-1, Format(dst.szData, 8, -1, nullptr));
  EXPECT_STREQ("old", dst.szData);
}

TEST(DebugOutput, WritesTheFormattedTextUnchanged) {
  mosri_test::DebugCapture capture;
  DebugOutput("Mosri[Error]: ComponentID=%d CreatorID=%u", -5, 7u);
  DebugOutput("line\n");
  EXPECT_EQ("Mosri[Error]: ComponentID=-5 CreatorID=7line\n", capture.Text());
}

TEST(DebugOutput, CutsAt1023Characters) {
  mosri_test::DebugCapture capture;
  std::string strLong(1500, 'a');
  DebugOutput("%s!", strLong.c_str());
  EXPECT_EQ(std::string(1023, 'a'), capture.Text());
}

}  // namespace
