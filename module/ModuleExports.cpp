// The library's seven exports and its entry routine.
#include "module/ModuleHost.h"
#include "mosri/LibraryExports.h"

// Plain C entry points that forward to the module's creator table, component map and settings,
// while the entry routine sets that shared state up and tears it down.
MOSRI_EXPORT IComponent* CreateComponent(int nComponentId, unsigned int nCreatorId) {
  return CreateModuleComponent(nComponentId, nCreatorId);
}

// Returns the full number of creators even when nCapacity is smaller, so a call with capacity 0
// tells how large an array to pass.
MOSRI_EXPORT int GetComponentIDs(int* pIds, unsigned int nCapacity) {
  return CopyComponentIds(pIds, nCapacity);
}

MOSRI_EXPORT int SetDLLRegistry(const char* lpszPath) {
  SetRegistryPath(lpszPath);
  return 0;
}

MOSRI_EXPORT HMODULE SetFactoryHandle(HMODULE hFactory) {
  SetFactoryHandleOfModule(hFactory);
  return hFactory;
}

MOSRI_EXPORT int MosriDllCanUnloadNow(void) { return LiveComponentCount() == 0 ? 1 : 0; }

MOSRI_EXPORT void MosriDllFreeMap(void) { FreeAutoFreeComponents(); }

MOSRI_EXPORT int MosriSetDllSafe(int nFlag) {
  SetDllSafe(nFlag);
  return nFlag;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
  if (dwReason == DLL_PROCESS_ATTACH) ModuleProcessAttach(static_cast<HMODULE>(hInstance));
  // Reports components still in the map before the lock and map are destroyed; thread
  // notifications match neither test.
  if (dwReason == DLL_PROCESS_DETACH) ModuleProcessDetach();
  return TRUE;
}

MOSRI_DLL_ENTRY(DllMain)
