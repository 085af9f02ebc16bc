// Windows: OutputDebugStringA raises DBG_PRINTEXCEPTION_C (ExceptionInformation[0] the
// length with terminator, [1] the text); a first vectored handler records it and lets the
// program go on. The journal lives in memory for the process.
#include <windows.h>

#include <string.h>

#include <mutex>
#include <string>

#include "support/DebugJournal.h"

namespace mosri_test {
namespace {

// One journal serves all captures; lock guards the other fields, and nUsers counts the opens not
// yet closed.
struct Journal {
  std::mutex lock;
  int nUsers = 0;
  PVOID pHandler = nullptr;
  std::string strText;
};

Journal& TheJournal() {
  static Journal journal;
  return journal;
}

LONG CALLBACK OnException(PEXCEPTION_POINTERS pInfo) {
  const EXCEPTION_RECORD* pRecord = pInfo->ExceptionRecord;
  // Other exceptions are passed on to the next handler untouched.
  if (pRecord->ExceptionCode != DBG_PRINTEXCEPTION_C || pRecord->NumberParameters < 2) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  const char* lpszText = reinterpret_cast<const char*>(pRecord->ExceptionInformation[1]);
  size_t nLength = static_cast<size_t>(pRecord->ExceptionInformation[0]);
  if (lpszText != nullptr && nLength > 0) {
    Journal& j = TheJournal();
    // The handler runs on the thread that writes the text and this mutex is not recursive, so code
    // holding the lock must not write debugger output.
    std::lock_guard<std::mutex> guard(j.lock);
    // The reported length includes the terminator, where strnlen stops: "ab" arrives with length 3
    // and adds two bytes.
    j.strText.append(lpszText, strnlen(lpszText, nLength));
  }
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

void DebugJournalOpen() {
  Journal& j = TheJournal();
  std::lock_guard<std::mutex> guard(j.lock);
  // Only the first open installs the handler, since a second one would outlive the single removal;
  // the 1 puts it ahead of those already registered.
  if (j.nUsers++ == 0) j.pHandler = AddVectoredExceptionHandler(1, OnException);
}

void DebugJournalClose() {
  Journal& j = TheJournal();
  std::lock_guard<std::mutex> guard(j.lock);
  if (--j.nUsers > 0) return;
  RemoveVectoredExceptionHandler(j.pHandler);
  j.pHandler = nullptr;
  // Emptied with the last close, so the next first capture starts at offset 0.
  j.strText.clear();
}

size_t DebugJournalSize() {
  Journal& j = TheJournal();
  std::lock_guard<std::mutex> guard(j.lock);
  return j.strText.size();
}

std::string DebugJournalFrom(size_t nStart) {
  Journal& j = TheJournal();
  std::lock_guard<std::mutex> guard(j.lock);
  // The test matters because substr throws when the start lies beyond the end.
  return nStart < j.strText.size() ? j.strText.substr(nStart) : std::string();
}

}  // namespace mosri_test
