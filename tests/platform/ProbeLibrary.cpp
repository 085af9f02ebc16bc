// A small library for the module tests: its entry routine records the handle it was given
// and reports attach and detach on the debugger output.
#include "platform/Win32.h"

#ifdef _WIN32
#define PROBE_EXPORT extern "C" __declspec(dllexport)
#else
#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {
HINSTANCE g_hAttached = NULL;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pReserved) {
  (void)pReserved;
  if (dwReason == DLL_PROCESS_ATTACH) {
    g_hAttached = hInstance;
    OutputDebugStringA("PlatformProbe attach\n");
  } else if (dwReason == DLL_PROCESS_DETACH) {
    OutputDebugStringA("PlatformProbe detach\n");
  }
  return TRUE;
}

MOSRI_DLL_ENTRY(DllMain)

PROBE_EXPORT HINSTANCE ProbeAttachedHandle(void) { return g_hAttached; }

PROBE_EXPORT int ProbeAnswer(void) { return 42; }
