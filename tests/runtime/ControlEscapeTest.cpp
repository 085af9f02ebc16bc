// Control characters of outside text written as escapes for log lines and terminals.
#include "runtime/ControlEscape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Escaped(const std::string& strText, bool bUtf8, size_t nOutSize = 256) {
  std::string strOut(nOutSize + 1, '#');  // one byte more, to see a write past nOutSize
  const size_t nWritten = EscapeControls(strText.data(), strText.size(), &strOut[0], nOutSize, bUtf8);
  EXPECT_EQ('#', strOut[nOutSize]) << "wrote past the buffer";
  if (nOutSize == 0) return strOut.substr(0, 1);
  EXPECT_EQ('\0', strOut[nWritten]);
  return strOut.substr(0, nWritten);
}

struct EscapeCase {
  const char* lpszName;
  std::string strText;
  bool bUtf8;
  std::string strExpected;
};

TEST(ControlEscape, ControlCharactersBecomeEscapes) {
  const EscapeCase cases[] = {
      {"plain text", "Hello, [T1] 100%", false, "Hello, [T1] 100%"},
      {"named controls", "a\tb\nc\rd", false, "a\\tb\\nc\\rd"},
      {"other C0 controls and DEL", std::string("\x00\x01\x1b[2J\x1f\x7f", 8), false,
       "\\x00\\x01\\x1b[2J\\x1f\\x7f"},
      {"a backslash stays single", "C:\\dir\\n", false, "C:\\dir\\n"},
      {"code page 936, a trail byte 0x5C included", "\xb0\xb2\xc8\xab\x95\x5c", false,
       "\xb0\xb2\xc8\xab\x95\x5c"},
      {"C2 85 is a code page 936 character", "\xc2\x85", false, "\xc2\x85"},
      {"C1 controls of UTF-8",
       "a\xc2\x85"
       "b\xc2\x9b"
       "31m",
       true, "a\\u0085b\\u009b31m"},
      {"other UTF-8 passes", "\xc2\xa0\xe5\xae\x89\xe5\x85\xa8", true, "\xc2\xa0\xe5\xae\x89\xe5\x85\xa8"},
      {"a lead byte at the end", "x\xc2", true, "x\xc2"},
      {"C0 controls in UTF-8 mode", "\x1b\n", true, "\\x1b\\n"},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(c.lpszName);
    EXPECT_EQ(c.strExpected, Escaped(c.strText, c.bUtf8));
  }
}

// What does not fit is left off before a whole escape, never half of one.
TEST(ControlEscape, CutBeforeAWholeEscape) {
  const struct {
    size_t nOutSize;
    std::string strExpected;
  } cases[] = {{6, "ab\\nc"}, {5, "ab\\n"}, {4, "ab"}, {3, "ab"}, {1, ""}, {0, "#"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nOutSize);
    EXPECT_EQ(c.strExpected, Escaped("ab\ncd", false, c.nOutSize));
  }
  EXPECT_EQ("a", Escaped("a\xc2\x9b", true, 7)) << "\\u009b needs six characters";
}

TEST(ControlEscape, AnsiTextOfTheSystemCodePage) {
  char szOut[32];
  EXPECT_STREQ("x\\ny", EscapeAnsiText("x\ny", szOut, sizeof szOut));
  EXPECT_STREQ("", EscapeAnsiText(nullptr, szOut, sizeof szOut));
  // Code page 936 is the system's code page in every test run.
  EXPECT_STREQ("\xc2\x85", EscapeAnsiText("\xc2\x85", szOut, sizeof szOut));
}

}  // namespace
