// TLogBinding: registration with the factory's log facility and the two line formats.
#include "runtime/LogBinding.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include <atomic>

#include "platform/CalendarTime.h"
#include "runtime/MosriPtr.h"

namespace {

// Module-wide: the process ID written into file lines, and the number of the next file line.
std::atomic<DWORD> g_dwProcessId{0xFFFFFFFFu};
std::atomic<int> g_nLineCounter{0};

void FillProcessId() {
  DWORD dwUnset = 0xFFFFFFFFu;
  if (g_dwProcessId.load(std::memory_order_relaxed) != dwUnset) return;  // asked once only
  // Threads that arrive here together all hold the same ID, so the exchange that loses changes
  // nothing.
  g_dwProcessId.compare_exchange_strong(dwUnset, GetCurrentProcessId());
}

struct tm LocalTimeNow() {
  return MosriLocalTime(time(nullptr));
}

// Holds the factory's lock, when it handed one out, for a scope.
class TLogLockScope {
 public:
  explicit TLogLockScope(CRITICAL_SECTION* pLock) : m_pLock(pLock) {
    if (m_pLock) EnterCriticalSection(m_pLock);
  }
  ~TLogLockScope() {
    if (m_pLock) LeaveCriticalSection(m_pLock);
  }
  TLogLockScope(const TLogLockScope&) = delete;
  TLogLockScope& operator=(const TLogLockScope&) = delete;

 private:
  CRITICAL_SECTION* m_pLock;
};

}  // namespace

TLogBinding::TLogBinding(int nId) : nComponentId(nId) {
  FillProcessId();
  ComponentFactory* pFactory = FindLoadedFactory();
  if (!pFactory) return;
  LogTarget* pTarget = nullptr;
  pFactory->RegisterLog("", nComponentId, &dwDebugFlags, &dwFileFlags, &pTarget);
  // With no target, hFile stays INVALID_HANDLE_VALUE and WriteFileLine drops its lines, while the
  // debugger output still follows dwDebugFlags.
  if (pTarget) {
    pLock = pTarget->pLock;
    hFile = pTarget->hFile;
  }
}

void TLogBinding::Trace(const char* lpszFormat, ...) {
  va_list args;
  va_start(args, lpszFormat);
  WriteLine(dwDebugFlags & MOSRI_LOG_TRACE, dwFileFlags & MOSRI_LOG_TRACE, "Trace", lpszFormat, args);
  va_end(args);
}

void TLogBinding::Error(const char* lpszFormat, ...) {
  va_list args;
  va_start(args, lpszFormat);
  WriteLine(dwDebugFlags & MOSRI_LOG_ERROR, dwFileFlags & MOSRI_LOG_ERROR, "Error", lpszFormat, args);
  va_end(args);
}

void TLogBinding::WriteLine(DWORD dwToDebugger, DWORD dwToFile, const char* lpszLevel, const char* lpszFormat,
                            va_list args) {
  if (!dwToDebugger && !dwToFile) return;
  // The caller's format is applied once, to its own arguments; the text is then only data.
  char szText[MOSRI_LOG_LINE_BYTES] = {0};
  if (lpszFormat) vsnprintf(szText, sizeof szText, lpszFormat, args);
  char szLine[MOSRI_LOG_LINE_BYTES] = {0};
  snprintf(szLine, sizeof szLine, "[T%d][M%d][%s]%s\n", static_cast<int>(GetCurrentThreadId()), nComponentId,
           lpszLevel, szText);
  if (dwToDebugger) OutputDebugStringA(szLine);
  if (dwToFile) WriteFileLine(szLine);
}

void TLogBinding::WriteFileLine(const char* lpszLine) {
  TLogLockScope lock(pLock);
  if (hFile == INVALID_HANDLE_VALUE) return;
  DWORD dwPosition = SetFilePointer(hFile, 0, nullptr, FILE_END);
  DWORD dwError = GetLastError();
  if (dwPosition == INVALID_SET_FILE_POINTER && dwError != 0) {
    char szMessage[MOSRI_LOG_LINE_BYTES] = {0};
    snprintf(szMessage, sizeof szMessage, "Set log file pointer at end fail , error id = %d !\n",
             static_cast<int>(dwError));
    OutputDebugStringA(szMessage);
    return;
  }
  struct tm local = LocalTimeNow();
  char szFileLine[MOSRI_LOG_LINE_BYTES] = {0};
  int nLine = g_nLineCounter.fetch_add(1);
  snprintf(szFileLine, sizeof szFileLine, "%d\t%02d:%02d:%02d\t[P%d]%s", nLine, local.tm_hour, local.tm_min,
           local.tm_sec, static_cast<int>(g_dwProcessId.load()), lpszLine ? lpszLine : "");
  DWORD dwWritten = 0;
  WriteFile(hFile, szFileLine, static_cast<DWORD>(strlen(szFileLine)), &dwWritten, nullptr);
}

int FormatBounded(char* pBuffer, int nCapacity, int bAllowTruncation, const char* lpszFormat, ...) {
  if (!pBuffer || nCapacity < 1 || !lpszFormat) return 0;
  pBuffer[nCapacity - 1] = '\0';
  va_list args;
  va_start(args, lpszFormat);
  int nWritten = vsnprintf(pBuffer, static_cast<size_t>(nCapacity), lpszFormat, args);
  va_end(args);
  pBuffer[nCapacity - 1] = '\0';
  // vsnprintf returns the length the whole text needs, without the terminator: with nCapacity 8, a
  // result of 7 fitted and 8 was cut. A negative result is treated as cut too.
  if (nWritten < 0 || nWritten > nCapacity - 1) return bAllowTruncation ? 1 : 0;
  return 1;
}
