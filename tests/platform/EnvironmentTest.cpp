// ExpandEnvironmentStringsW: what the variables of a text become, as Windows (Wine) expands them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Win32.h"
#include "support/Environment.h"

namespace {

// One slot per UTF-8 byte plus one for the NUL is room enough, since UTF-8 never yields more
// UTF-16 units than it has bytes: the six bytes of "게임" get 7 slots and use 3.
std::vector<WCHAR> Wide(const std::string& strUtf8) {
  std::vector<WCHAR> units(strUtf8.size() + 1);
  MultiByteToWideChar(CP_UTF8, 0, strUtf8.c_str(), -1, units.data(), static_cast<int>(units.size()));
  return units;
}

// Takes a NUL-terminated text whose UTF-8 form fits in 256 bytes with its NUL; a longer one makes
// the conversion fail and comes back empty.
std::string Utf8(const WCHAR* pUnits) {
  std::string strOut(256, '\0');
  int n = WideCharToMultiByte(CP_UTF8, 0, pUnits, -1, &strOut[0], static_cast<int>(strOut.size()), nullptr,
                              nullptr);
  // With -1 as the input length n counts the NUL, which is cut off here: "2024x" gives n = 6 and a
  // string of 5.
  strOut.resize(n > 0 ? static_cast<size_t>(n) - 1 : 0);
  return strOut;
}

std::string Expand(const std::string& strText) {
  WCHAR out[256] = {};
  // The temporary from Wide lives until the end of this statement, so its pointer holds for the
  // whole call.
  DWORD nNeeded = ExpandEnvironmentStringsW(Wide(strText).data(), out, 256);
  // A result above 256 is the size needed, not a success. "(failed)" keeps such a case apart from
  // a text that expands to nothing.
  return nNeeded > 0 && nNeeded <= 256 ? Utf8(out) : "(failed)";
}

struct ExpansionCase {
  const char* lpszName;
  const char* lpszText;
  const char* lpszExpanded;
};

TEST(Environment, ExpandsSetVariablesAndKeepsTheRest) {
  mosri_test::ScopedVariable dir("MOSRI_T_DIR", "D:\\logs");
  mosri_test::ScopedVariable sub("MOSRI_T_SUB", "2024");
  mosri_test::ScopedVariable empty("MOSRI_T_EMPTY", "");
  mosri_test::ScopedVariable spaced("MOSRI_T A", "spaced");
  mosri_test::ScopedVariable wide("MOSRI_T_WIDE", "\xea\xb2\x8c\xec\x9e\x84");  // "게임"
  mosri_test::ScopedVariable unset("MOSRI_T_UNSET");
  // Marks pair up from the left, and a mark that closed an unset name does not open the next. In
  // "%MOSRI_T_UNSET%MOSRI_T_SUB%" the second % ends the first pair, which leaves "MOSRI_T_SUB%" as
  // plain text. In "%%MOSRI_T_SUB%" the first two marks pair with nothing between them.
  const ExpansionCase kCases[] = {
      {"no variable", "logs\\mosri.log", "logs\\mosri.log"},
      {"at the start", "%MOSRI_T_DIR%\\mosri.log", "D:\\logs\\mosri.log"},
      {"in the middle", "C:\\%MOSRI_T_SUB%\\x.log", "C:\\2024\\x.log"},
      {"at the end", "C:\\logs\\%MOSRI_T_SUB%", "C:\\logs\\2024"},
      {"several", "%MOSRI_T_DIR%\\%MOSRI_T_SUB%\\%MOSRI_T_SUB%.log", "D:\\logs\\2024\\2024.log"},
      {"side by side", "%MOSRI_T_SUB%%MOSRI_T_SUB%", "20242024"},
      {"name in another case", "%mosri_t_dir%", "D:\\logs"},
      {"a name with a blank", "%MOSRI_T A%", "spaced"},
      {"set and empty", "[%MOSRI_T_EMPTY%]", "[]"},
      {"unset stays", "%MOSRI_T_UNSET%\\x.log", "%MOSRI_T_UNSET%\\x.log"},
      {"unset, then set: each pair of marks once", "%MOSRI_T_UNSET%MOSRI_T_SUB%",
       "%MOSRI_T_UNSET%MOSRI_T_SUB%"},
      {"unset beside set", "%MOSRI_T_UNSET%%MOSRI_T_SUB%", "%MOSRI_T_UNSET%2024"},
      {"a bare % at the end", "100%", "100%"},
      {"a bare % at the start", "%MOSRI_T_SUB", "%MOSRI_T_SUB"},
      {"a bare % after a variable", "%MOSRI_T_SUB%x%", "2024x%"},
      {"%% stays", "a%%b", "a%%b"},
      {"%% before a variable", "%%MOSRI_T_SUB%", "%%MOSRI_T_SUB%"},
      {"a value outside ASCII", "C:\\%MOSRI_T_WIDE%\\x", "C:\\\xea\xb2\x8c\xec\x9e\x84\\x"},
      {"empty", "", ""},
  };
  for (const ExpansionCase& c : kCases) {
    EXPECT_EQ(Expand(c.lpszText), c.lpszExpanded) << c.lpszName;
  }
}

TEST(Environment, ReturnsTheCharactersNeeded) {
  mosri_test::ScopedVariable sub("MOSRI_T_SUB", "2024");
  std::vector<WCHAR> text = Wide("%MOSRI_T_SUB%x");
  // "2024x" is 5 characters, and the NUL makes 6.
  EXPECT_EQ(ExpandEnvironmentStringsW(text.data(), nullptr, 0), 6u);
  // Five units would hold the text but not its NUL, so this is the largest buffer that is still
  // too small.
  WCHAR small[5] = {'a', 'b', 0, 0, 0};
  EXPECT_EQ(ExpandEnvironmentStringsW(text.data(), small, 5), 6u) << "too small: the size needed";
  WCHAR exact[6] = {};
  EXPECT_EQ(ExpandEnvironmentStringsW(text.data(), exact, 6), 6u);
  EXPECT_EQ(Utf8(exact), "2024x");
}

}  // namespace
