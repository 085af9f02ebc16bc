// The layer check: its cases over small trees, then the real tree against ARCHITECTURE.md.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "layers/LayerCheck.h"
#include "layers/LayerTable.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

// Rows at lines 7 to 12 of the fixture's document.
const char kRows[] =
    "| `include/` | `include/` | the public headers |\n"
    "| `low/` | `low/`, `include/` | the bottom layer |\n"
    "| `mid/` | `mid/`, `low/`, `include/` | above it |\n"
    "| `mid/deep/` | `mid/deep/`, `include/` | stricter than its parent folder |\n"
    "| `top/` | `top/`, `mid/only.h`, `low/` | one file of mid/ |\n"
    "| `tests/` | `*` | not checked |\n";

std::string Document(const std::string& strRows) {
  return "# Fixture\n\n## Layers\n\n| folder | may include | what |\n| --- | --- | --- |\n" + strRows +
         "\n## Invariants\n\n| `low/` | `top/` | a later table is not read |\n";
}

struct TreeFile {
  const char* lpszPath;
  const char* lpszText;
};

struct LayerCase {
  const char* lpszName;
  std::vector<TreeFile> lstFiles;  // beside the fixture's own
  std::vector<std::string> lstFaults;
  std::string strDocument = Document(kRows);  // empty: the tree has none
};

// The fixture's tree: one header in each folder, including nothing.
const TreeFile kBaseFiles[] = {
    {"include/pub/Api.h", ""}, {"low/Low.h", ""}, {"mid/Mid.h", ""},       {"mid/only.h", ""},
    {"mid/deep/Deep.h", ""},   {"top/Top.h", ""}, {"tests/Probe.cpp", ""},
};

std::vector<std::string> CheckTree(const LayerCase& c) {
  mosri_test::TempDir dir;
  for (const TreeFile& file : kBaseFiles) dir.WriteText(file.lpszPath, file.lpszText);
  for (const TreeFile& file : c.lstFiles) dir.WriteText(file.lpszPath, file.lpszText);
  if (!c.strDocument.empty()) dir.WriteText("ARCHITECTURE.md", c.strDocument);
  return layers::CheckLayers(mosri_test::NativePath(dir.Path()));
}

const std::string kLowRule = "low/ may include low/, include/ (ARCHITECTURE.md:8)";

TEST(LayerCheck, IncludesOfTheTree) {
  const LayerCase cases[] = {
      {"includes each row allows",
       {{"mid/Mid.cpp", "#include \"mid/Mid.h\"\n#include \"low/Low.h\"\n#include \"pub/Api.h\"\n"},
        {"top/Top.cpp", "#include \"top/Top.h\"\n#include \"mid/only.h\"\n#include <low/Low.h>\n"}},
       {}},
      {"an include of a layer above",
       {{"low/Low.cpp", "#include \"low/Low.h\"\n#include \"mid/Mid.h\"\n"}},
       {"low/Low.cpp:2: includes mid/Mid.h, which low/ may not: " + kLowRule}},
      {"inside a conditional block, blanks around the hash",
       {{"low/Win.cpp", "#ifdef _WIN32\n  #  include \"top/Top.h\"\n#endif\n"}},
       {"low/Win.cpp:2: includes top/Top.h, which low/ may not: " + kLowRule}},
      {"in angle brackets, a file of the tree still counts",
       {{"low/Angle.h", "#include <mid/Mid.h>\n"}},
       {"low/Angle.h:1: includes mid/Mid.h, which low/ may not: " + kLowRule}},
      {"a public header by its include/ name",
       {{"include/pub/Other.h", "#include \"pub/Api.h\"\n#include \"low/Low.h\"\n"}},
       {"include/pub/Other.h:2: includes low/Low.h, which include/ may not: include/ may include "
        "include/ (ARCHITECTURE.md:7)"}},
      {"the longest folder's row holds a file",
       {{"mid/deep/Deep.cpp", "#include \"mid/deep/Deep.h\"\n#include \"low/Low.h\"\n"}},
       {"mid/deep/Deep.cpp:2: includes low/Low.h, which mid/deep/ may not: mid/deep/ may include "
        "mid/deep/, include/ (ARCHITECTURE.md:10)"}},
      {"a single file of a folder allows only that file",
       {{"top/Top.cpp", "#include \"mid/only.h\"\n#include \"mid/Mid.h\"\n#include \"mid/only.hpp\"\n"},
        {"mid/only.hpp", ""}},
       {"top/Top.cpp:2: includes mid/Mid.h, which top/ may not: top/ may include top/, mid/only.h, "
        "low/ (ARCHITECTURE.md:11)",
        "top/Top.cpp:3: includes mid/only.hpp, which top/ may not: top/ may include top/, "
        "mid/only.h, low/ (ARCHITECTURE.md:11)"}},
      {"a name relative to the file's own folder",
       {{"mid/Rel.cpp", "#include \"Mid.h\"\n"}},
       {"mid/Rel.cpp:1: \"Mid.h\" names no file from the top of the tree or from include/"}},
      {"a way through .. as the compiler finds it",
       {{"low/Up.cpp", "#include \"../mid/Mid.h\"\n"}},
       {"low/Up.cpp:1: includes mid/Mid.h, which low/ may not: " + kLowRule}},
      {"system headers, macros and other directives",
       {{"low/Sys.cpp",
         "#include <vector>\n#include LOW_HEADER\n#include_next <mid/Mid.h>\n"
         "// #include \"top/Top.h\"\n#pragma once\n"}},
       {}},
      {"a folder no row holds, reported once",
       {{"extra/One.cpp", "#include \"top/Top.h\"\n"}, {"extra/Two.h", ""}, {"Loose.cpp", ""}},
       {"Loose.cpp: no row of the layer table holds the top of the tree",
        "extra/One.cpp: no row of the layer table holds extra/"}},
      {"unchecked folders, build trees and hidden folders",
       {{"tests/Probe.cpp", "#include \"top/Top.h\"\n#include \"Nothing.h\"\n"},
        {"build/native/CMakeCache.txt", ""},
        {"build/native/Generated.cpp", "#include \"top/Top.h\"\n"},
        {".git/Hook.c", "#include \"top/Top.h\"\n"}},
       {}},
  };
  for (const LayerCase& c : cases) EXPECT_EQ(c.lstFaults, CheckTree(c)) << c.lpszName;
}

TEST(LayerCheck, TheTableItself) {
  const LayerCase cases[] = {
      {"a row that allows a row above it",
       {},
       {"ARCHITECTURE.md:7: include/ may include low/, which lies in low/, a row at or after "
        "its own: the rows go bottom-up"},
       Document("| `include/` | `include/`, `low/` | |\n| `low/` | `low/` | |\n| `tests/` | `*` | |\n"
                "| `mid/`, `top/` | `*` | |\n")},
      {"folders and entries that are not there, a folder twice",
       {},
       {"ARCHITECTURE.md:8: no folder gone/", "ARCHITECTURE.md:8: no file or folder low/Gone.h",
        "ARCHITECTURE.md:9: low/ has a row already"},
       Document("| `low/`, `include/`, `mid/`, `top/` | `low/` | |\n| `gone/` | `low/Gone.h` | |\n"
                "| `low/` | `low/` | |\n| `tests/` | `*` | |\n")},
      {"an entry in an unchecked folder",
       {},
       {"ARCHITECTURE.md:8: tests/Probe.cpp lies in no checked row"},
       Document("| `tests/` | `*` | |\n| `low/` | `low/`, `tests/Probe.cpp` | |\n"
                "| `include/`, `mid/`, `top/` | `*` | |\n")},
      {"no section of layers",
       {},
       {"ARCHITECTURE.md: no section \"## Layers\""},
       "# Fixture\n\n| `low/` | `low/` |\n"},
      {"a section without its table",
       {},
       {"ARCHITECTURE.md: no table of layers under \"## Layers\""},
       "## Layers\n\nNothing yet.\n\n## Next\n\n| a | b |\n| - | - |\n| `low/` | `low/` |\n"},
      {"a word outside the backquotes",
       {},
       {"ARCHITECTURE.md: line 7: a row names its folders and what they may include, each in "
        "backquotes"},
       Document("| `low/` | `low/` and not `mid/` | |\n")},
      {"a path that leaves the tree",
       {},
       {"ARCHITECTURE.md: line 7: \"../low/\" is neither a path of the tree nor * alone"},
       Document("| `low/` | `../low/` | |\n")},
      {"a folder without its slash",
       {},
       {"ARCHITECTURE.md: line 7: \"low\" is not a folder of the tree ending in /"},
       Document("| `low` | `low/` | |\n")},
      {"* beside other entries",
       {},
       {"ARCHITECTURE.md: line 7: \"*\" is neither a path of the tree nor * alone"},
       Document("| `low/` | `low/`, `*` | |\n")},
      {"no document", {}, {"no ARCHITECTURE.md at the top of the tree"}, ""},
  };
  for (const LayerCase& c : cases) EXPECT_EQ(c.lstFaults, CheckTree(c)) << c.lpszName;
}

// Every fault of the tree, one per line, so that a failure names each file, line and rule.
TEST(Layers, TheTreeKeepsThem) {
  std::string strFaults;
  for (const std::string& strFault : layers::CheckLayers(MOSRI_SOURCE_DIR)) strFaults += strFault + "\n";
  EXPECT_EQ("", strFaults);
}

// The edges the table must never allow, whatever else changes in it.
TEST(Layers, TheTableForbidsTheEdgesThatMadeCycles) {
  struct Edge {
    const char* lpszFile;
    const char* lpszIncluded;
  };
  const Edge forbidden[] = {
      {"module/ComponentMap.cpp", "runtime/MosriPtr.h"},         // the module host under the runtime
      {"base/BoundedString.cpp", "module/ModuleHost.h"},         // the bounded routines under both
      {"wire/ReplyParser.cpp", "module/ModuleHost.h"},           // the wire format beside the module host
      {"framework/factory/Exports.cpp", "module/ModuleHost.h"},  // MosFact.dll and the module
      {"include/mosri/Exports.h", "platform/Win32.h"},           // the public headers ship alone
      {"server/codec/Request.cpp", "wire/RequestEncoder.h"},     // the server's own codec
  };
  std::string strError;
  layers::LayerTable table;
  ASSERT_TRUE(layers::ParseLayerTable(
      mosri_test::ReadFile(std::string(MOSRI_SOURCE_DIR) + "/ARCHITECTURE.md"), table, strError))
      << strError;
  for (const Edge& edge : forbidden) {
    const layers::LayerRule* pRule = table.RuleFor(edge.lpszFile);
    ASSERT_NE(nullptr, pRule) << edge.lpszFile;
    EXPECT_FALSE(layers::Allows(*pRule, edge.lpszIncluded)) << edge.lpszFile << " -> " << edge.lpszIncluded;
  }
}

}  // namespace
