// Tick count, thread and process IDs, critical sections, the debugger output and the debug
// trap.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/Win32.h"
#include "support/DebugCapture.h"
#include "support/TrapCatcher.h"

namespace {

TEST(ProcessTest, TickCountNeverGoesBack) {
  DWORD dwLast = GetTickCount();
  for (int i = 0; i < 100000; ++i) {
    DWORD dwNow = GetTickCount();
    // The unsigned difference is taken modulo 2^32, so a wrap passes: from 0xFFFFFFF0 to 0x10 is
    // 0x20. One step back gives 0xFFFFFFFF and fails.
    ASSERT_LT(dwNow - dwLast, 0x80000000u) << "went back from " << dwLast << " to " << dwNow;
    dwLast = dwNow;
  }
}

TEST(ProcessTest, ThreadsHaveTheirOwnIdAndShareTheProcessId) {
  DWORD dwThread = GetCurrentThreadId();
  DWORD dwProcess = GetCurrentProcessId();
  EXPECT_NE(0u, dwThread);
  EXPECT_NE(0u, dwProcess);
  EXPECT_EQ(dwThread, GetCurrentThreadId());
  DWORD dwOtherThread = 0;
  DWORD dwOtherProcess = 0;
  // The join comes before the comparisons below, so both values are written by then and reading
  // them is no data race.
  std::thread([&] {
    dwOtherThread = GetCurrentThreadId();
    dwOtherProcess = GetCurrentProcessId();
  }).join();
  EXPECT_NE(dwThread, dwOtherThread);
  EXPECT_EQ(dwProcess, dwOtherProcess);
}

TEST(ProcessTest, CriticalSectionIsRecursiveAndExclusive) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EnterCriticalSection(&section);  // the owner enters again
  // Each enter needs its own leave. With one missing, this thread would still own the section and
  // the workers below would block for ever.
  LeaveCriticalSection(&section);
  LeaveCriticalSection(&section);

  // A plain long, guarded only by the section: 4 threads times 20000 increments give 80000, and
  // overlapping increments could lose some.
  long nCount = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        EnterCriticalSection(&section);
        ++nCount;
        LeaveCriticalSection(&section);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(80000, nCount);
  DeleteCriticalSection(&section);
}

// Texts arrive unchanged and whole, also from several threads at once.
TEST(ProcessTest, DebugOutputKeepsTextsWhole) {
  mosri_test::DebugCapture capture;
  OutputDebugStringA("first line\n");
  OutputDebugStringA("");
  OutputDebugStringA("\xb0\xb2\xc8\xab no line feed");
  EXPECT_EQ("first line\n\xb0\xb2\xc8\xab no line feed", capture.Text());

  // Drops the text above, whose unfinished last line would otherwise run into the first line of a
  // thread.
  capture.Clear();
  const std::string strLine(200, 'x');
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) OutputDebugStringA((strLine + "\n").c_str());
    });
  }
  for (std::thread& thread : threads) thread.join();
  // 4 threads times 50 texts make 200 lines; texts mixed together would show as a line of another
  // length.
  std::vector<std::string> lines = capture.Lines();
  EXPECT_EQ(200u, lines.size());
  for (const std::string& strGot : lines) ASSERT_EQ(strLine, strGot);
}

TEST(ProcessTest, DebugBreakTraps) {
  // Must exist before the first trap, which would otherwise end the process.
  mosri_test::TrapCatcher catcher;
  DebugBreak();
  DebugBreak();
  EXPECT_EQ(2, catcher.Count());
}

}  // namespace
