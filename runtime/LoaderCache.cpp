#include "runtime/LoaderCache.h"

#include <string.h>

#include <mutex>

#include "runtime/LoaderGeneration.h"

namespace {

enum { NAME_CHARS = 32, ENTRIES = 8 };

// One answer: a module handle by name (hModule null) or an export of hModule.
struct TAnswer {
  bool bUsed;
  HMODULE hModule;
  char szName[NAME_CHARS];
  void* pResult;
  DWORD dwError;  // GetLastError after a null result
};

// The answers learnt under one loader generation; a new generation empties the table.
class TAnswerTable {
 public:
  template <class Ask>
  void* Find(HMODULE hModule, const char* lpszName, Ask ask) {
    unsigned long long nGeneration = 0;
    if (strlen(lpszName) >= NAME_CHARS || !LoaderGeneration(&nGeneration)) return ask();
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (nGeneration != m_nGeneration) {
        memset(m_answers, 0, sizeof m_answers);
        m_nGeneration = nGeneration;
      }
      for (const TAnswer& answer : m_answers) {
        if (answer.bUsed && answer.hModule == hModule && strcmp(answer.szName, lpszName) == 0) {
          if (!answer.pResult) SetLastError(answer.dwError);
          return answer.pResult;
        }
      }
    }
    // Asked outside the lock; kept only if no change of the loader came first.
    void* pResult = ask();
    const DWORD dwError = pResult ? 0 : GetLastError();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (nGeneration == m_nGeneration) {
      TAnswer& answer = m_answers[m_nNext];
      m_nNext = (m_nNext + 1) % ENTRIES;
      answer.bUsed = true;
      answer.hModule = hModule;
      memcpy(answer.szName, lpszName, strlen(lpszName) + 1);
      answer.pResult = pResult;
      answer.dwError = dwError;
    }
    if (!pResult) SetLastError(dwError);
    return pResult;
  }

 private:
  std::mutex m_mutex;
  unsigned long long m_nGeneration = 0;
  TAnswer m_answers[ENTRIES] = {};
  int m_nNext = 0;
};

TAnswerTable& Answers() {
  // Never destroyed: look-ups may still come from other libraries' detach code at exit.
  static TAnswerTable* s_pTable = new TAnswerTable();
  return *s_pTable;
}

}  // namespace

HMODULE CachedModuleHandle(const char* lpszName) {
  return static_cast<HMODULE>(
      Answers().Find(nullptr, lpszName, [lpszName] { return static_cast<void*>(GetModuleHandleA(lpszName)); }));
}

FARPROC CachedProcAddress(HMODULE hModule, const char* lpszName) {
  // A null module is passed on as it is: its entries would look like those of module names.
  if (!hModule) return GetProcAddress(hModule, lpszName);
  return reinterpret_cast<FARPROC>(Answers().Find(hModule, lpszName, [hModule, lpszName] {
    return reinterpret_cast<void*>(GetProcAddress(hModule, lpszName));
  }));
}
