// A small library for the module tests: its entry routine records the handle it was given
// and reports attach and detach on the debugger output. Asked to, its detach routine also
// reads a setting and converts it, the way a module's detach may use the layer at exit.
#include <stdio.h>

#include <algorithm>
#include <string>

#include "platform/Win32.h"

#ifdef _WIN32
#define PROBE_EXPORT extern "C" __declspec(dllexport)
#else
#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

HINSTANCE g_hAttached = nullptr;
// Plain storage: C++ static objects are gone when the detach routine runs at exit.
char g_szIniAtDetach[MAX_PATH * 4];

// Reads [Probe] Value from the file, writes it to standard error as UTF-16 code units in
// hex, and removes the file.
void ReadAtDetach() {
  char szValue[32];
  DWORD nValue = GetPrivateProfileStringA("probe", "VALUE", "", szValue, sizeof(szValue), g_szIniAtDetach);
  WCHAR wide[16];
  int nWide = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, szValue, (int)nValue, wide, 16);
  fprintf(stderr, "detach read");
  for (int i = 0; i < nWide; ++i) fprintf(stderr, " %04X", (unsigned)wide[i]);
  fprintf(stderr, "\n");
  std::string strNative = g_szIniAtDetach;
#ifndef _WIN32
  std::replace(strNative.begin(), strNative.end(), '\\', '/');
#endif
  remove(strNative.c_str());
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pReserved) {
  (void)pReserved;
  if (dwReason == DLL_PROCESS_ATTACH) {
    g_hAttached = hInstance;
    OutputDebugStringA("PlatformProbe attach\n");
  } else if (dwReason == DLL_PROCESS_DETACH) {
    OutputDebugStringA("PlatformProbe detach\n");
    if (g_szIniAtDetach[0] != '\0') ReadAtDetach();
  }
  return TRUE;
}

MOSRI_DLL_ENTRY(DllMain)

PROBE_EXPORT HINSTANCE ProbeAttachedHandle(void) { return g_hAttached; }

PROBE_EXPORT int ProbeAnswer(void) { return 42; }

PROBE_EXPORT void ProbeReadAtDetach(const char* lpszIniFile) {
  snprintf(g_szIniAtDetach, sizeof(g_szIniAtDetach), "%s", lpszIniFile);
}
