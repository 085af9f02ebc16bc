#include "runtime/LoaderCache.h"

#include <string.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <type_traits>

namespace {

enum { NAME_CHARS = 32 };

// What the loader answered: the library, its export, and GetLastError of the call that gave null
// (GetModuleHandleA's, else GetProcAddress's).
struct TAnswer {
  HMODULE hModule;
  FARPROC pfnExport;
  DWORD dwError;
};

// An export of a library found by name, as the loader answered at one generation. Saves the
// loader's two look-ups at each of the 20 component pointers and log bindings of a verification:
// 0.15 us a time natively, 0.13 us under Wine (about 3 us a verification).
struct TLookUp {
  unsigned long long nGeneration;  // 0: nothing kept
  char szModule[NAME_CHARS];
  char szExport[NAME_CHARS];
  TAnswer answer;
};

// Held to compare and copy one look-up. Unlike std::mutex on every target, it is constant-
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

// Constant-initialised and trivially destroyed: they live exactly as long as this library's
// code, and look-ups during process exit still find them.
TSpinLock g_lock;
TLookUp g_kept = {};
static_assert(std::is_trivially_destructible<TLookUp>::value, "no destructor may run at exit");

// The kept look-up's answer into *pAnswer when it was taken at the loader's generation now
// (*pnGeneration) and matches asks for it (a test of the look-up, made under the lock).
template <class Match>
bool Kept(Match matches, TAnswer* pAnswer, unsigned long long* pnGeneration) {
  *pnGeneration = MosriLoaderGeneration();
  std::lock_guard<TSpinLock> lock(g_lock);
  if (*pnGeneration == 0 || g_kept.nGeneration != *pnGeneration || !matches(g_kept)) return false;
  *pAnswer = g_kept.answer;
  return true;
}

// One asked at an older generation than the kept one's is stale already.
void Keep(const TLookUp& lookUp) {
  std::lock_guard<TSpinLock> lock(g_lock);
  if (lookUp.nGeneration >= g_kept.nGeneration) g_kept = lookUp;
}

template <class T>
T Answer(T result, DWORD dwError) {
  if (!result) SetLastError(dwError);
  return result;
}

bool Fits(const char* lpszName) { return strlen(lpszName) < NAME_CHARS; }

}  // namespace

HMODULE CachedModuleHandle(const char* lpszName) {
  TAnswer kept;
  unsigned long long nGeneration = 0;
  if (Kept([lpszName](const TLookUp& lookUp) { return strcmp(lookUp.szModule, lpszName) == 0; }, &kept,
           &nGeneration))
    return Answer(kept.hModule, kept.dwError);
  return GetModuleHandleA(lpszName);
}

FARPROC CachedProcAddress(HMODULE hModule, const char* lpszName) {
  TAnswer kept;
  unsigned long long nGeneration = 0;
  // A null module is passed on as it is: the kept library may be null, for a name not loaded.
  if (hModule && Kept(
                     [hModule, lpszName](const TLookUp& lookUp) {
                       return lookUp.answer.hModule == hModule && strcmp(lookUp.szExport, lpszName) == 0;
                     },
                     &kept, &nGeneration))
    return Answer(kept.pfnExport, kept.dwError);
  return GetProcAddress(hModule, lpszName);
}

FARPROC CachedExportOf(const char* lpszModule, const char* lpszExport) {
  TAnswer kept;
  unsigned long long nGeneration = 0;
  if (Kept(
          [lpszModule, lpszExport](const TLookUp& lookUp) {
            return strcmp(lookUp.szModule, lpszModule) == 0 && strcmp(lookUp.szExport, lpszExport) == 0;
          },
          &kept, &nGeneration))
    return Answer(kept.pfnExport, kept.dwError);
  // Asked outside the lock, and kept under the generation read before: a change of the loader
  // meanwhile leaves it unused.
  TLookUp lookUp = {};
  TAnswer& answer = lookUp.answer;
  answer.hModule = GetModuleHandleA(lpszModule);
  answer.pfnExport = answer.hModule ? GetProcAddress(answer.hModule, lpszExport) : nullptr;
  answer.dwError = answer.pfnExport ? 0 : GetLastError();
  if (nGeneration != 0 && Fits(lpszModule) && Fits(lpszExport)) {
    lookUp.nGeneration = nGeneration;
    memcpy(lookUp.szModule, lpszModule, strlen(lpszModule) + 1);
    memcpy(lookUp.szExport, lpszExport, strlen(lpszExport) + 1);
    Keep(lookUp);
  }
  return Answer(answer.pfnExport, answer.dwError);
}
