#include "runtime/LoaderCache.h"

#include <string.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <type_traits>

namespace {

enum { NAME_CHARS = 32, ENTRIES = 8 };

// One answer: a module handle by name (hModule null, no export), an export of hModule, or an
// export of the module of that name (hModule null).
struct TAnswer {
  bool bUsed;
  HMODULE hModule;
  char szName[NAME_CHARS];
  char szExport[NAME_CHARS];
  void* pResult;
  DWORD dwError;  // GetLastError after a null result
};

// Held for a scan of a few entries. Unlike std::mutex on every target, it is constant-
// initialised and has no destructor.
class TSpinLock {
 public:
  void lock() {
    while (m_flag.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  }
  void unlock() { m_flag.clear(std::memory_order_release); }

 private:
  std::atomic_flag m_flag = ATOMIC_FLAG_INIT;
};

// The answers learnt under one loader generation; a new generation empties the table.
class TAnswerTable {
 public:
  constexpr TAnswerTable() = default;

  template <class Ask>
  void* Find(HMODULE hModule, const char* lpszName, const char* lpszExport, Ask ask) {
    const unsigned long long nGeneration = MosriLoaderGeneration();
    if (strlen(lpszName) >= NAME_CHARS || strlen(lpszExport) >= NAME_CHARS || nGeneration == 0)
      return ask();
    {
      std::lock_guard<TSpinLock> lock(m_lock);
      if (nGeneration != m_nGeneration) {
        memset(m_answers, 0, sizeof m_answers);
        m_nGeneration = nGeneration;
      }
      for (const TAnswer& answer : m_answers) {
        if (answer.bUsed && answer.hModule == hModule && strcmp(answer.szName, lpszName) == 0 &&
            strcmp(answer.szExport, lpszExport) == 0) {
          if (!answer.pResult) SetLastError(answer.dwError);
          return answer.pResult;
        }
      }
    }
    // Asked outside the lock; kept only if no change of the loader came first.
    void* pResult = ask();
    const DWORD dwError = pResult ? 0 : GetLastError();
    std::lock_guard<TSpinLock> lock(m_lock);
    if (nGeneration == m_nGeneration) {
      TAnswer& answer = m_answers[m_nNext];
      m_nNext = (m_nNext + 1) % ENTRIES;
      answer.bUsed = true;
      answer.hModule = hModule;
      memcpy(answer.szName, lpszName, strlen(lpszName) + 1);
      memcpy(answer.szExport, lpszExport, strlen(lpszExport) + 1);
      answer.pResult = pResult;
      answer.dwError = dwError;
    }
    if (!pResult) SetLastError(dwError);
    return pResult;
  }

 private:
  TSpinLock m_lock;
  unsigned long long m_nGeneration = 0;
  TAnswer m_answers[ENTRIES] = {};
  int m_nNext = 0;
};

// Constant-initialised and trivially destroyed: it lives exactly as long as this library's
// code, and look-ups during process exit still find it.
TAnswerTable g_answers;
static_assert(std::is_trivially_destructible<TAnswerTable>::value, "no destructor may run at exit");

TAnswerTable& Answers() { return g_answers; }

}  // namespace

HMODULE CachedModuleHandle(const char* lpszName) {
  return static_cast<HMODULE>(Answers().Find(
      nullptr, lpszName, "", [lpszName] { return static_cast<void*>(GetModuleHandleA(lpszName)); }));
}

FARPROC CachedProcAddress(HMODULE hModule, const char* lpszName) {
  // A null module is passed on as it is: its entries would look like those of module names.
  if (!hModule) return GetProcAddress(hModule, lpszName);
  return reinterpret_cast<FARPROC>(Answers().Find(hModule, lpszName, "", [hModule, lpszName] {
    return reinterpret_cast<void*>(GetProcAddress(hModule, lpszName));
  }));
}

FARPROC CachedExportOf(const char* lpszModule, const char* lpszExport) {
  return reinterpret_cast<FARPROC>(Answers().Find(nullptr, lpszModule, lpszExport, [lpszModule, lpszExport] {
    HMODULE hModule = GetModuleHandleA(lpszModule);
    return hModule ? reinterpret_cast<void*>(GetProcAddress(hModule, lpszExport)) : nullptr;
  }));
}
