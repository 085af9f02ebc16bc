// Windows: DebugBreak executes int3. The context's Eip points at the 0xCC byte when the
// handler runs (checked under Wine), so the handler steps over that one byte and continues.
#include <windows.h>

#include <atomic>
#include <mutex>

#include "support/TrapHandler.h"

namespace mosri_test {
namespace {

std::atomic<int> g_nTraps{0};
std::mutex g_lock;
int g_nUsers = 0;
PVOID g_pHandler = nullptr;

LONG CALLBACK OnException(PEXCEPTION_POINTERS pInfo) {
  if (pInfo->ExceptionRecord->ExceptionCode != EXCEPTION_BREAKPOINT) return EXCEPTION_CONTINUE_SEARCH;
  const BYTE* pInstruction = reinterpret_cast<const BYTE*>(pInfo->ContextRecord->Eip);
  if (*pInstruction == 0xCC) pInfo->ContextRecord->Eip += 1;
  g_nTraps.fetch_add(1);
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

void TrapHandlerInstall() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_nUsers++ == 0) g_pHandler = AddVectoredExceptionHandler(1, OnException);
}

void TrapHandlerRemove() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (--g_nUsers > 0) return;
  RemoveVectoredExceptionHandler(g_pHandler);
  g_pHandler = nullptr;
}

int TrapHandlerCount() { return g_nTraps.load(); }

}  // namespace mosri_test
