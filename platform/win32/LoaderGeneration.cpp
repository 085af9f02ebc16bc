// The loader's generation on Windows (Win32.h), which Windows does not count itself: ntdll's
// DLL notification, called for every library loaded or unloaded, counts them.
#include "platform/Win32.h"

namespace {

typedef VOID(CALLBACK* PFN_DllNotification)(ULONG nReason, const void* pData, PVOID pContext);
typedef LONG(NTAPI* PFN_LdrRegisterDllNotification)(ULONG nFlags, PFN_DllNotification pfnNotify,
                                                    PVOID pContext, PVOID* ppCookie);
typedef LONG(NTAPI* PFN_LdrUnregisterDllNotification)(PVOID pCookie);

// Counts the loader's notifications for as long as this binary is loaded: the notification
// must not outlive the code it calls.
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

  // Starts at 1, so that a generation is never 0; 0 without the notification.
  unsigned long long Generation() const {
    if (!m_pCookie) return 0;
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

extern "C" unsigned long long MosriLoaderGeneration(void) {
  static TLoaderWatch s_watch;
  return s_watch.Generation();
}
