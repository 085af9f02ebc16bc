#include "runtime/LoaderGeneration.h"

#include "platform/Win32.h"

#ifndef _WIN32

bool LoaderGeneration(unsigned long long* pGeneration) {
  *pGeneration = MosriLoaderGeneration();
  return *pGeneration != 0;
}

#else

namespace {

typedef VOID(CALLBACK* PFN_DllNotification)(ULONG nReason, const void* pData, PVOID pContext);
typedef LONG(NTAPI* PFN_LdrRegisterDllNotification)(ULONG nFlags, PFN_DllNotification pfnNotify,
                                                    PVOID pContext, PVOID* ppCookie);
typedef LONG(NTAPI* PFN_LdrUnregisterDllNotification)(PVOID pCookie);

// Counts the loader's notifications (a library loaded or unloaded) for as long as this
// library is loaded: the notification must not outlive the code it calls.
class TLoaderWatch {
 public:
  TLoaderWatch() {
    HMODULE hNtdll = GetModuleHandleA("ntdll.dll");
    if (!hNtdll) return;
    auto pfnRegister = reinterpret_cast<PFN_LdrRegisterDllNotification>(
        reinterpret_cast<void*>(GetProcAddress(hNtdll, "LdrRegisterDllNotification")));
    m_pfnUnregister = reinterpret_cast<PFN_LdrUnregisterDllNotification>(
        reinterpret_cast<void*>(GetProcAddress(hNtdll, "LdrUnregisterDllNotification")));
    if (!pfnRegister || !m_pfnUnregister) return;
    if (pfnRegister(0, &TLoaderWatch::Notified, this, &m_pCookie) < 0) m_pCookie = nullptr;
  }
  ~TLoaderWatch() {
    if (m_pCookie) m_pfnUnregister(m_pCookie);
  }
  TLoaderWatch(const TLoaderWatch&) = delete;
  TLoaderWatch& operator=(const TLoaderWatch&) = delete;

  bool Watching() const { return m_pCookie != nullptr; }
  // Starts at 1, so that a generation is never 0.
  unsigned long long Generation() const {
    return 1ull + static_cast<unsigned long>(InterlockedCompareExchange(&m_nChanges, 0, 0));
  }

 private:
  // Runs under the loader lock: only counts.
  static VOID CALLBACK Notified(ULONG, const void*, PVOID pContext) {
    InterlockedIncrement(&static_cast<TLoaderWatch*>(pContext)->m_nChanges);
  }

  PFN_LdrUnregisterDllNotification m_pfnUnregister = nullptr;
  PVOID m_pCookie = nullptr;
  mutable volatile LONG m_nChanges = 0;
};

}  // namespace

bool LoaderGeneration(unsigned long long* pGeneration) {
  static TLoaderWatch s_watch;
  *pGeneration = s_watch.Watching() ? s_watch.Generation() : 0;
  return *pGeneration != 0;
}

#endif
