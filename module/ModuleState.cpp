// The module-wide state: lock, module and factory handles, dll-safe flag, registry path.
#include <atomic>

#include "base/BoundedString.h"
#include "module/ModuleHost.h"

namespace {

// Plain zero-initialised storage: the lock is entered from static initialisers of other
// files, before any constructor of this one could have run.
CRITICAL_SECTION g_ModuleLock;
int g_bModuleLockCreated;

std::atomic<int> g_bDllSafe{0};
std::atomic<HMODULE> g_hModule{nullptr};
std::atomic<HMODULE> g_hFactory{nullptr};
char g_szRegistryPath[MOSRI_PATH_CHARS] GUARDED_BY(g_ModuleLockRole);

}  // namespace

TModuleLockRole g_ModuleLockRole;

void ModuleLockCreate() {
  if (g_bModuleLockCreated) return;
  InitializeCriticalSection(&g_ModuleLock);
  g_bModuleLockCreated = 1;
  g_bDllSafe = 1;
}

void ModuleLockDestroy() {
  if (!g_bModuleLockCreated) return;
  g_bModuleLockCreated = 0;
  DeleteCriticalSection(&g_ModuleLock);
}

int ModuleLockExists() { return g_bModuleLockCreated; }

// The analysis takes the role for the lock; these two are where they meet.
void ModuleLockEnter() NO_THREAD_SAFETY_ANALYSIS {
  ModuleLockCreate();
  EnterCriticalSection(&g_ModuleLock);
}

void ModuleLockLeave() NO_THREAD_SAFETY_ANALYSIS { LeaveCriticalSection(&g_ModuleLock); }

HMODULE GetModuleHandleOfModule() { return g_hModule; }
void SetModuleHandleOfModule(HMODULE hModule) { g_hModule = hModule; }
HMODULE GetFactoryHandle() { return g_hFactory; }
void SetFactoryHandleOfModule(HMODULE hFactory) { g_hFactory = hFactory; }
int GetDllSafe() { return g_bDllSafe; }
void SetDllSafe(int bDllSafe) { g_bDllSafe = bDllSafe; }

void CopyRegistryPath(char* lpszOut, int nOutSize) {
  TModuleLockScope lock;
  BoundedCopy(lpszOut, nOutSize, g_szRegistryPath);
}

void SetRegistryPath(const char* lpszPath) {
  TModuleLockScope lock;
  if (!lpszPath || BoundedCopy(g_szRegistryPath, sizeof g_szRegistryPath, lpszPath) != MOSRI_OK)
    g_szRegistryPath[0] = '\0';
}

void ModuleProcessAttach(HMODULE hModule) {
  SetModuleHandleOfModule(hModule);
  ModuleLockCreate();
}
