// Module-wide state shared by every component of the library: the module handle, the one
// recursive lock, the dll-safe flag, the registry path, the factory handle and the creator
// table, and the live-component table (ComponentMap). The exports of the library are thin
// wrappers over the operations declared here.
#pragma once

#include "base/ThreadAnnotations.h"
#include "mosri/Component.h"
#include "platform/Win32.h"

typedef IComponent* (*ComponentCreator)();

enum { MOSRI_PATH_CHARS = 260, MOSRI_MAX_CREATORS = 512 };

// The module lock as the lock annotations name it (GUARDED_BY(g_ModuleLockRole)): no storage,
// the lock itself is a CRITICAL_SECTION of ModuleState.cpp.
struct CAPABILITY("mutex") TModuleLockRole {};
extern TModuleLockRole g_ModuleLockRole;

// The recursive module lock; created (and the dll-safe flag set to 1) on first enter.
void ModuleLockEnter() ACQUIRE(g_ModuleLockRole);
void ModuleLockLeave() RELEASE(g_ModuleLockRole);

// Holds ModuleLock for a scope.
class SCOPED_CAPABILITY TModuleLockScope {
 public:
  TModuleLockScope() ACQUIRE(g_ModuleLockRole) { ModuleLockEnter(); }
  ~TModuleLockScope() RELEASE() { ModuleLockLeave(); }
  TModuleLockScope(const TModuleLockScope&) = delete;
  TModuleLockScope& operator=(const TModuleLockScope&) = delete;
};

// Creates the lock unless it exists (process attach) / destroys it (process detach).
void ModuleLockCreate();
void ModuleLockDestroy();
int ModuleLockExists();

// The steps of the library entry routine. Attach stores the module handle and creates the
// lock unless it exists; detach, when the lock exists, writes the leak report, destroys the
// lock and discards ComponentMap (the components it still lists are left alone).
void ModuleProcessAttach(HMODULE hModule);
void ModuleProcessDetach();

HMODULE GetModuleHandleOfModule();  // stored at process attach
void SetModuleHandleOfModule(HMODULE hModule);
HMODULE GetFactoryHandle();  // SetFactoryHandle; 0 means none
void SetFactoryHandleOfModule(HMODULE hFactory);
int GetDllSafe();  // MosriSetDllSafe; 1 once the lock exists
void SetDllSafe(int bDllSafe);
// Copies the registry path (at most 259 characters) into out under the lock.
void CopyRegistryPath(char* lpszOut, int nOutSize);
// Under the lock: a path shorter than 260 characters becomes the registry path; null or a
// longer one empties it.
void SetRegistryPath(const char* lpszPath);

void RegisterCreator(int nComponentId, ComponentCreator pfnCreator);
ComponentCreator FindCreator(int nComponentId);
// Copies the first IDs of the creator table (at most nCapacity) and returns how many there
// are in all.
int CopyComponentIds(int* pIds, unsigned int nCapacity);
// Runs the creator of nComponentId (outside the lock) and lists the new component; null,
// with two Error lines, when there is no creator or it built nothing.
IComponent* CreateModuleComponent(int nComponentId, unsigned int nCreatorId);

// Registers a creator during static initialisation: static TCreatorRegistration r(1250, &Make);
struct TCreatorRegistration {
  TCreatorRegistration(int nComponentId, ComponentCreator pfnCreator) {
    RegisterCreator(nComponentId, pfnCreator);
  }
};

// The live-component table (ComponentMap).
void SetLiveComponent(IComponent* pComponent, int nComponentId, unsigned int nCreatorId);
// Removes a deleted component's entry; when the table becomes empty and bNotify is set, the
// factory is told that the module can be unloaded.
void RemoveLiveComponent(IComponent* pComponent, int bNotify);
int LiveComponentCount();  // takes no lock
// Releases every listed component whose auto-free flag is set (MosriDllFreeMap).
void FreeAutoFreeComponents();
// Writes the leak report (process detach).
void ReportLeaks();

// The factory unload notification (sent by RemoveLiveComponent under the lock) with this
// module's handle. The module host cannot reach the factory itself: the component runtime,
// above it, installs the sender during static initialisation, as components register their
// creators. Nothing is sent while none is installed.
typedef void (*FactoryNotifier)(HMODULE hModule);
void SetFactoryNotifier(FactoryNotifier pfnNotifier);
void NotifyFactoryModuleCanUnload();

// Installs a sender during static initialisation: static TFactoryNotifierRegistration r(&Send);
struct TFactoryNotifierRegistration {
  explicit TFactoryNotifierRegistration(FactoryNotifier pfnNotifier) { SetFactoryNotifier(pfnNotifier); }
};
