// The component registry's snapshots, on a clock the test sets: what a snapshot holds (each
// value as GetPrivateProfileStringA reads it, names compared as it compares them, the library
// of each component by the module's rules), when a change is seen (once the check interval has
// passed, at once after SetDefault, in any file of the Redirect chain), and looks from several
// threads while the registry changes.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/factory/ComponentRegistry.h"
#include "runtime/IniChain.h"
#include "support/DebugCapture.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

using mosfact::ComponentRegistry;
using mosfact::RegistrySnapshot;

std::atomic<DWORD> g_dwNow{0};
DWORD ControlledClock() { return g_dwNow; }

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { g_dwNow = 0xFFFFFE00u; }  // the interval crosses the wrap of the tick count
  static void Pass(DWORD dwMs) { g_dwNow += dwMs; }
  std::string Levels(const std::string& strStart) {
    return m_registry.Snapshot(strStart.c_str())->Value("Log", "DebugLevels");
  }

  ComponentRegistry m_registry{&ControlledClock};
  mosri_test::TempDir m_dir;
};

// What hand-written registries hold: mixed case, blanks, quotes, comments, a repeated section
// and key, keys without '=' or without a value, names in Chinese, Greek, Cyrillic and full-width
// letters (code page 936), whose case counts, unlike that of A to Z.
const char kRegistry[] =
    "top=before any section\n"
    "[Login]\r\n"
    "  Server =  auth.example.net  \r\n"
    "Quoted = \"  spaced out  \"\n"
    "Empty=\n"
    "Bare\n"
    "; Commented=yes\n"
    "Twice=first\n"
    "Twice=second\n"
    "[ Spaced Section ]\n"
    "a=1\n"
    "[login]\n"
    "Extra=hidden by the first [Login]\n"
    "[\xd5\xcb\xba\xc5]\n"          // "账号"
    "\xb0\xb2\xc8\xab=\xd6\xb5\n"   // "安全" = "值"
    "[\xa6\xa1\xa7\xa5\xa3\xc1]\n"  // "ΑДＡ"
    "\xa7\xa7=\xa6\xc1\n"           // "Ё" = "α"
    "[NoValues]\n"
    "Bare\n";

TEST_F(RegistryTest, SnapshotAnswersWhatTheIniFunctionsAnswer) {
  const std::string strFile = m_dir.WriteText("Mosri.ini", kRegistry);
  const std::shared_ptr<const RegistrySnapshot> pRegistry = m_registry.Snapshot(strFile.c_str());
  ASSERT_EQ(pRegistry->Path(), strFile);
  EXPECT_EQ(pRegistry->NotAFile(), nullptr);
  const struct {
    const char* lpszSection;
    const char* lpszKey;
  } kAsked[] = {
      {"Login", "Server"},
      {"LOGIN", "server"},
      {"  Login ", " SERVER  "},
      {"Login", "Quoted"},
      {"Login", "Empty"},
      {"Login", "Bare"},
      {"Login", "Commented"},
      {"Login", "Twice"},
      {"Spaced Section", "a"},
      {"login", "Extra"},
      {"Login", "Missing"},
      {"Missing", "Server"},
      {"\xd5\xcb\xba\xc5", "\xb0\xb2\xc8\xab"},
      {"\xa6\xa1\xa7\xa5\xa3\xc1", "\xa7\xa7"},  // as written
      {"\xa6\xc1\xa7\xd5\xa3\xe1", "\xa7\xd7"},  // "αдａ" = "ё": the same names in lower case
      {"\xa6\xa1\xa7\xa5\xa3\xe1", "\xa7\xa7"},  // one letter other
      {"\xb0\xb2", "\xb0\xb2"},                  // "安": a double-byte character, no letter for the case
  };
  for (const auto& c : kAsked) {
    SCOPED_TRACE(std::string("[") + c.lpszSection + "] " + c.lpszKey);
    char szValue[4096] = {0};
    GetPrivateProfileStringA(c.lpszSection, c.lpszKey, "", szValue, sizeof szValue, strFile.c_str());
    EXPECT_EQ(pRegistry->Value(c.lpszSection, c.lpszKey), szValue);
    char szKeys[4096] = {0};
    const bool bListsKeys =
        GetPrivateProfileStringA(c.lpszSection, nullptr, "", szKeys, sizeof szKeys, strFile.c_str()) > 0;
    EXPECT_EQ(pRegistry->HasSection(c.lpszSection), bListsKeys);
  }
  // What the table compares, as it is.
  EXPECT_EQ(pRegistry->Value("login", "Twice"), "first");
  EXPECT_EQ(pRegistry->Value(" login ", "twice"), "first");
  EXPECT_FALSE(pRegistry->HasSection(" login "));
  EXPECT_EQ(pRegistry->Value("\xa6\xa1\xa7\xa5\xa3\xc1", "\xa7\xa7"), "\xa6\xc1");
  EXPECT_EQ(pRegistry->Value("\xa6\xc1\xa7\xd5\xa3\xe1", "\xa7\xd7"), "");
  EXPECT_FALSE(pRegistry->HasSection("NoValues"));
}

TEST_F(RegistryTest, LibraryOfAComponentFollowsTheModulesRules) {
  const std::string strFile = m_dir.WriteText("Mosri.ini",
                                              "[DefaultValue]\nDllPath=lib\n"
                                              "[1]\nDLL=C:\\Game\\One.dll\n"
                                              "[2]\nDLL= Two.dll \n"
                                              "[3]\nDLL=Three.dll\nNotUseDefaultDllPath=1\n"
                                              "[4]\nDLL=\n"
                                              "[5]\nOther=x\n");
  const std::shared_ptr<const RegistrySnapshot> pRegistry = m_registry.Snapshot(strFile.c_str());
  for (int nId : {1, 2, 3}) {
    char szLibrary[MOSRI_INI_PATH_CHARS] = {0};
    FindLibraryPath(strFile.c_str(), std::to_string(nId).c_str(), szLibrary, sizeof szLibrary);
    EXPECT_EQ(pRegistry->LibraryOf(nId), szLibrary) << nId;
  }
  EXPECT_EQ(pRegistry->LibraryOf(2), m_dir.File("lib\\Two.dll"));
  for (int nId : {4, 5, 6}) EXPECT_EQ(pRegistry->LibraryOf(nId), "") << nId << " names no library";
}

// A change is seen at the first look once the interval has passed since the last check, and
// not before; each check starts the interval again. Until then every look answers the same
// snapshot, as does a check that finds nothing changed.
TEST_F(RegistryTest, ChangesAreSeenOnceTheIntervalHasPassed) {
  const std::string strFile = m_dir.WriteText("Mosri.ini", "[Log]\nDebugLevels=1\n");
  const std::shared_ptr<const RegistrySnapshot> pFirst = m_registry.Snapshot(strFile.c_str());
  EXPECT_EQ(pFirst->Value("Log", "DebugLevels"), "1");
  m_dir.WriteText("Mosri.ini", "[Log]\nDebugLevels=22\n");
  Pass(ComponentRegistry::CHECK_INTERVAL_MS - 1);
  EXPECT_EQ(m_registry.Snapshot(strFile.c_str()), pFirst) << "within the interval";
  Pass(1);
  EXPECT_EQ(Levels(strFile), "22") << "once it has passed";
  Pass(ComponentRegistry::CHECK_INTERVAL_MS - 1);
  m_dir.WriteText("Mosri.ini", "[Log]\nDebugLevels=333\n");
  Pass(ComponentRegistry::CHECK_INTERVAL_MS - 1);
  EXPECT_EQ(Levels(strFile), "333") << "the interval runs from the last check";
  const std::shared_ptr<const RegistrySnapshot> pUnchanged = m_registry.Snapshot(strFile.c_str());
  Pass(ComponentRegistry::CHECK_INTERVAL_MS);
  EXPECT_EQ(m_registry.Snapshot(strFile.c_str()), pUnchanged) << "checked, nothing changed";
}

// SetDefault (the export SetDLLRegistry) has every snapshot checked at its next look, those of
// the paths CreateInstance names too.
TEST_F(RegistryTest, SetDefaultHasEverySnapshotCheckedAtOnce) {
  const std::string strNamed = m_dir.WriteText("Named.ini", "[Log]\nDebugLevels=1\n");
  const std::string strDefault = m_dir.WriteText("Default.ini", "[Log]\nDebugLevels=2\n");
  m_registry.SetDefault(strDefault.c_str());
  EXPECT_EQ(Levels(strNamed), "1");
  EXPECT_EQ(Levels(""), "2");
  m_dir.WriteText("Named.ini", "[Log]\nDebugLevels=11\n");
  m_dir.WriteText("Default.ini", "[Log]\nDebugLevels=22\n");
  EXPECT_EQ(Levels(""), "2") << "within the interval";
  m_registry.SetDefault(strDefault.c_str());
  EXPECT_EQ(Levels(strNamed), "11");
  EXPECT_EQ(Levels(""), "22");
  // Null, empty or too long: "Mosri.ini" beside the executable again.
  const std::string strTooLong(MOSRI_INI_PATH_CHARS, 'x');
  for (const char* lpszPath : {static_cast<const char*>(nullptr), "", strTooLong.c_str()}) {
    m_registry.SetDefault(strDefault.c_str());
    m_registry.SetDefault(lpszPath);
    EXPECT_EQ(m_registry.Snapshot(nullptr)->Path(), mosri_test::ExeDirectory() + "\\Mosri.ini");
  }
}

// Each step changes the files of a chain; the first look once the interval has passed sees the
// change, a missing file that appears included, and so does the next.
TEST_F(RegistryTest, ChainFilesChangedAreSeenOnceTheIntervalHasPassed) {
  const std::string strStart = m_dir.File("start.ini");
  const std::string strEnd = m_dir.File("end.ini");
  const std::string strRelativeEnd = m_dir.File("sub\\x.ini");
  auto Remove = [](const std::string& strPath) {
    std::error_code error;
    std::filesystem::remove(mosri_test::NativePath(strPath), error);
  };
  struct Step {
    const char* lpszName;
    std::function<void()> pfnChange;
    std::string strPath;   // the file the chain ends at
    const char* lpszKind;  // what it is when it is no file
  } steps[] = {
      {"no registry at all", [] {}, strStart, nullptr},
      {"the start becomes a folder", [&] { m_dir.MakeDir("start.ini"); }, strStart, "a folder"},
      {"a file redirecting to a missing one",
       [&] {
         Remove(strStart);
         m_dir.WriteText("start.ini", "[Redirect]\nPath=" + strEnd + "\n");
       },
       strEnd, nullptr},
      {"the missing end becomes a folder", [&] { m_dir.MakeDir("end.ini"); }, strEnd, "a folder"},
      {"and a file",
       [&] {
         Remove(strEnd);
         m_dir.WriteText("end.ini", "[1]\nDLL=x.dll\n");
       },
       strEnd, nullptr},
      {"a relative Redirect to a folder",
       [&] {
         m_dir.WriteText("start.ini", "[Redirect]\nPath=sub\\x.ini\n");
         m_dir.MakeDir("sub\\x.ini");
       },
       strRelativeEnd, "a folder"},
      {"the folder it ends at goes", [&] { Remove(strRelativeEnd); }, strRelativeEnd, nullptr},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.lpszName);
    step.pfnChange();
    Pass(ComponentRegistry::CHECK_INTERVAL_MS);
    for (int nLook = 0; nLook < 2; ++nLook) {
      const std::shared_ptr<const RegistrySnapshot> pRegistry = m_registry.Snapshot(strStart.c_str());
      EXPECT_EQ(pRegistry->Path(), step.strPath);
      EXPECT_STREQ(pRegistry->NotAFile(), step.lpszKind);
      EXPECT_FALSE(pRegistry->ChainTooLong());
    }
  }
  EXPECT_EQ(m_registry.Snapshot(strStart.c_str())->LibraryOf(1), "") << "the end file read then is gone";
}

// A chain that comes back to its start ends in no file; CreateInstance's looks report it every
// time, not only when the chain is read, and the log facility's looks only when it is read.
TEST_F(RegistryTest, ChainTooLongIsReportedAtEveryLookThatAsks) {
  const std::string strStart =
      m_dir.WriteText("start.ini", "[Redirect]\nPath=" + m_dir.File("start.ini") + "\n");
  const std::string strLine = "[Mosri_Error] Redirect chain from " + strStart + " is longer than 16 files.\n";
  const struct {
    mosfact::EChainFailure eFailure;
    int nLines;
  } kLooks[] = {{mosfact::CHAIN_FAILURE_EVERY_CALL, 1},  // read: FindIniFile's line
                {mosfact::CHAIN_FAILURE_EVERY_CALL, 1},  // kept: the same line again
                {mosfact::CHAIN_FAILURE_WHEN_CHANGED, 0}};
  for (const auto& look : kLooks) {
    mosri_test::DebugCapture capture;
    const std::shared_ptr<const RegistrySnapshot> pRegistry =
        m_registry.Snapshot(strStart.c_str(), look.eFailure);
    EXPECT_TRUE(pRegistry->ChainTooLong());
    EXPECT_EQ(pRegistry->Path(), "");
    int nLines = 0;
    for (const std::string& strText : capture.Lines()) nLines += strText + "\n" == strLine;
    EXPECT_EQ(nLines, look.nLines) << capture.Text();
  }
}

// Looks from several threads while the registry is written anew and the clock moves on: each
// sees one of the values written (or none, when a check read the file between its truncation
// and its write), and the snapshots it holds stay readable after newer ones took their place.
TEST_F(RegistryTest, LooksFromSeveralThreads) {
  const std::string strFile = m_dir.WriteText("Mosri.ini", "[Log]\nDebugLevels=1\n");
  std::atomic<bool> bDone{false};
  std::atomic<int> nOdd{0};
  std::vector<std::thread> threads;
  for (int n = 0; n < 4; ++n) {
    threads.emplace_back([&] {
      std::vector<std::shared_ptr<const RegistrySnapshot>> held;
      while (!bDone) {
        held.push_back(m_registry.Snapshot(strFile.c_str()));
        if (held.size() > 16) held.erase(held.begin());
        for (const auto& pHeld : held) {
          const std::string strLevels = pHeld->Value("Log", "DebugLevels");
          if (strLevels != "1" && strLevels != "22" && !strLevels.empty()) ++nOdd;
        }
      }
    });
  }
  for (int n = 0; n < 50; ++n) {
    m_dir.WriteText("Mosri.ini", n % 2 ? "[Log]\nDebugLevels=1\n" : "[Log]\nDebugLevels=22\n");
    Pass(ComponentRegistry::CHECK_INTERVAL_MS);
    std::this_thread::yield();
  }
  bDone = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(nOdd, 0);
}

}  // namespace
