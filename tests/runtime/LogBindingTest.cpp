// The log binding against the test factory: registration, the flag bits of both outputs, the
// two line formats to the byte, appending to a shared file, and FormatBounded.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FactoryFixture.h"
#include "runtime/LogBinding.h"
#include "support/DebugCapture.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

using mosri_test::DebugCapture;
using Lines = std::vector<std::string>;

namespace {

// Holds only for lines logged by the calling thread, because the thread ID is read here. In thread
// 42, Prefix(1250, "Trace") gives "[T42][M1250][Trace]".
std::string Prefix(int nComponentId, const char* lpszLevel) {
  return "[T" + std::to_string(GetCurrentThreadId()) + "][M" + std::to_string(nComponentId) + "][" +
         lpszLevel + "]";
}

// The file lines of a log file: counter, time, process ID and the composed line.
struct FileLine {
  int nCounter;
  // Everything after the "[P...]" field, with the closing line feed kept, so expected file lines
  // must end in "\n".
  std::string strLine;
};

// The search is not anchored: text that does not match the pattern is skipped without an error,
// and a line without its line feed is not returned. Callers therefore compare the number or the
// content of the lines they get back.
std::vector<FileLine> ParseFileLines(const std::string& strText) {
  static const std::regex kFileLine("(\\d+)\\t\\d\\d:\\d\\d:\\d\\d\\t\\[P(\\d+)\\]([^\\n]*\\n)");
  std::vector<FileLine> lines;
  for (auto it = std::sregex_iterator(strText.begin(), strText.end(), kFileLine);
       it != std::sregex_iterator(); ++it) {
    EXPECT_EQ(std::stoul((*it)[2]), GetCurrentProcessId());
    lines.push_back({std::stoi((*it)[1]), (*it)[3]});
  }
  return lines;
}

}  // namespace

class LogBindingTest : public mosri_test::FactoryFixture {
 protected:
  void TearDown() override {
    m_factory->SetLogFile(nullptr, 0);  // closes the file before its folder goes
    FactoryFixture::TearDown();
  }
  std::string OpenLogFile(int bWithLock = 1) {
    std::string strPath = m_dir.File("log.txt");
    EXPECT_EQ(m_factory->SetLogFile(strPath.c_str(), bWithLock), 1);
    return strPath;
  }

  mosri_test::TempDir m_dir;
};

TEST_F(LogBindingTest, RegistersOnceWithItsComponentId) {
  TLogBinding log(MOSRI_ID_AUTH_ACCOUNT);
  log.Trace("not written");
  // The whole journal is compared, so a second registration, or any other journalled call made by
  // Trace, would fail here.
  EXPECT_EQ(Journal(), (Lines{"CreateComponent(361,0)", "RegisterLog(,1250)"}));
}

TEST_F(LogBindingTest, FlagBitsChooseTheOutputs) {
  struct Case {
    DWORD dwDebug, dwFile;
    Lines debugLines;  // level names, in the order written
    Lines fileLines;
  } cases[] = {
      {MOSRI_LOG_TRACE, 0, {"Trace"}, {}},
      {MOSRI_LOG_ERROR, 0, {"Error"}, {}},
      {0, MOSRI_LOG_TRACE, {}, {"Trace"}},
      {MOSRI_LOG_TRACE, MOSRI_LOG_ERROR, {"Trace"}, {"Error"}},
      {3, 3, {"Trace", "Error"}, {"Trace", "Error"}},
      {0, 0, {}, {}},
  };
  for (const Case& c : cases) {
    std::string strFile = OpenLogFile();
    m_factory->SetLogFlags(c.dwDebug, c.dwFile);
    DebugCapture capture;
    {
      TLogBinding log(MOSRI_ID_AUTH_ACCOUNT);
      log.Trace("t %d", 1);
      log.Error("e %s", "2");
    }
    Lines expectedDebug, expectedFile;
    for (const std::string& strLevel : c.debugLines)
      expectedDebug.push_back(Prefix(1250, strLevel.c_str()) + (strLevel == "Trace" ? "t 1" : "e 2"));
    for (const std::string& strLevel : c.fileLines)
      expectedFile.push_back(Prefix(1250, strLevel.c_str()) + (strLevel == "Trace" ? "t 1\n" : "e 2\n"));
    EXPECT_EQ(capture.Lines(), expectedDebug) << c.dwDebug << "/" << c.dwFile;
    Lines fileLines;
    for (const FileLine& line : ParseFileLines(mosri_test::ReadFile(strFile)))
      fileLines.push_back(line.strLine);
    EXPECT_EQ(fileLines, expectedFile) << c.dwDebug << "/" << c.dwFile;
  }
}

TEST_F(LogBindingTest, LinesToTheByte) {
  std::string strFile = OpenLogFile();
  m_factory->SetLogFlags(3, 3);
  DebugCapture capture;
  TLogBinding(0).Error("SourceId = %d, DestID = %d", 7, 65535);
  const std::string strLine = Prefix(0, "Error") + "SourceId = 7, DestID = 65535\n";
  EXPECT_EQ(capture.Text(), strLine);

  const std::string strText = mosri_test::ReadFile(strFile);
  std::smatch match;
  ASSERT_TRUE(std::regex_match(strText, match,
                               std::regex("(\\d+)\\t(\\d\\d):(\\d\\d):(\\d\\d)\\t\\[P(\\d+)\\](.*\\n)")))
      << strText;
  EXPECT_LT(std::stoi(match[2]), 24);
  EXPECT_LT(std::stoi(match[3]), 60);
  EXPECT_LT(std::stoi(match[4]), 61);
  EXPECT_EQ(std::stoul(match[5]), GetCurrentProcessId());
  EXPECT_EQ(match[6], strLine);
}

TEST_F(LogBindingTest, CounterIsModuleWideAndConsecutive) {
  std::string strFile = OpenLogFile();
  m_factory->SetLogFlags(0, 3);
  TLogBinding first(MOSRI_ID_AUTH_ACCOUNT);
  first.Trace("a");
  TLogBinding(0).Error("b");
  first.Error("c");
  std::vector<FileLine> lines = ParseFileLines(mosri_test::ReadFile(strFile));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].nCounter, lines[0].nCounter + 1);
  EXPECT_EQ(lines[2].nCounter, lines[0].nCounter + 2);
}

TEST_F(LogBindingTest, CallerFormatIsAppliedOnceToItsOwnArguments) {
  m_factory->SetLogFlags(3, 0);
  TLogBinding log(MOSRI_ID_AUTH_ACCOUNT);
  DebugCapture capture;
  log.Trace("%d%% of %s", 50, "it");
  log.Trace("%s", "%d %s %n %%");  // text that looks like a format stays text
  log.Error("Question Len : %d", -1);
  EXPECT_EQ(capture.Lines(),
            (Lines{Prefix(1250, "Trace") + "50% of it", Prefix(1250, "Trace") + "%d %s %n %%",
                   Prefix(1250, "Error") + "Question Len : -1"}));
}

TEST_F(LogBindingTest, LongLinesAreCutAt1023Characters) {
  std::string strFile = OpenLogFile();
  m_factory->SetLogFlags(3, 3);
  DebugCapture capture;
  const std::string strLong(2000, 'x');
  TLogBinding(0).Trace("%s", strLong.c_str());
  const std::string strPrefix = Prefix(0, "Trace");
  const std::string strDebug = capture.Text();
  EXPECT_EQ(strDebug, strPrefix + std::string(1023 - strPrefix.size(), 'x'));  // no line feed left

  const std::string strFileText = mosri_test::ReadFile(strFile);
  EXPECT_EQ(strFileText.size(), 1023u);
  EXPECT_EQ(strFileText.back(), 'x');
}

TEST_F(LogBindingTest, LinesAreAppendedAtTheCurrentEndOfTheFile) {
  std::string strFile = OpenLogFile();
  m_factory->SetLogFlags(0, MOSRI_LOG_ERROR);
  TLogBinding log(MOSRI_ID_AUTH_ACCOUNT);
  log.Error("one");
  {
    // Another writer of the same file.
    std::ofstream other(mosri_test::NativePath(strFile), std::ios::binary | std::ios::app);
    other << "other writer\n";
  }
  log.Error("two");
  const std::string strText = mosri_test::ReadFile(strFile);
  const size_t nOther = strText.find("other writer\n");
  ASSERT_NE(nOther, std::string::npos) << strText;
  EXPECT_NE(strText.find("[Error]one\n"), std::string::npos);
  EXPECT_GT(strText.find("[Error]two\n"), nOther);
}

TEST_F(LogBindingTest, NoLogTargetMeansNoFileOutput) {
  m_factory->SetLogFlags(0, 3);
  DebugCapture capture;
  TLogBinding log(MOSRI_ID_AUTH_ACCOUNT);
  log.Error("nowhere");
  EXPECT_EQ(capture.Text(), "");
}

TEST_F(LogBindingTest, ThreadsSharingTheFileDoNotInterleave) {
  std::string strFile = OpenLogFile(1);
  m_factory->SetLogFlags(0, 3);
  enum { THREADS = 4, LINES = 100 };
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([t] {
      TLogBinding log(t);
      for (int i = 0; i < LINES; ++i) log.Trace("thread %d line %d", t, i);
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::string strText = mosri_test::ReadFile(strFile);
  std::vector<FileLine> lines = ParseFileLines(strText);
  ASSERT_EQ(lines.size(), static_cast<size_t>(THREADS * LINES));
  std::set<int> counters;
  size_t nBytes = 0;
  for (const FileLine& line : lines) {
    counters.insert(line.nCounter);
    EXPECT_TRUE(
        std::regex_match(line.strLine, std::regex("\\[T\\d+\\]\\[M\\d\\]\\[Trace\\]thread \\d line \\d+\\n")))
        << line.strLine;
    nBytes += line.strLine.size();
  }
  EXPECT_EQ(counters.size(), lines.size());
  EXPECT_GT(strText.size(), nBytes);  // nothing but whole file lines in the file
}

TEST(FormatBounded, Results) {
  struct Case {
    int nCapacity;
    int bAllowTruncation;
    const char* lpszText;
    int nExpected;
    const char* lpszExpected;
  } cases[] = {
      {8, 0, "12345678901234567890", 0, "1234567"},
      {8, 1, "12345678901234567890", 1, "1234567"},
      {8, 0, "1234567", 1, "1234567"},
      {8, 0, "12345678", 0, "1234567"},
      {1, 0, "", 1, ""},
      {1, 0, "x", 0, ""},
  };
  for (const Case& c : cases) {
    char szBuffer[32];
    memset(szBuffer, '#', sizeof szBuffer);
    EXPECT_EQ(FormatBounded(szBuffer, c.nCapacity, c.bAllowTruncation, "%s", c.lpszText), c.nExpected)
        << c.nCapacity << " " << c.lpszText;
    EXPECT_STREQ(szBuffer, c.lpszExpected);
    EXPECT_EQ(szBuffer[c.nCapacity], '#');  // nothing written past the capacity
  }
  char szBuffer[8] = {0};
  EXPECT_EQ(FormatBounded(nullptr, 8, 1, "x"), 0);
  EXPECT_EQ(FormatBounded(szBuffer, 0, 1, "x"), 0);
  EXPECT_EQ(FormatBounded(szBuffer, -1, 1, "x"), 0);
  EXPECT_EQ(FormatBounded(szBuffer, 8, 1, nullptr), 0);
  EXPECT_EQ(FormatBounded(szBuffer, 8, 0, "Hex:%s", "AB"), 1);
  EXPECT_STREQ(szBuffer, "Hex:AB");
}
