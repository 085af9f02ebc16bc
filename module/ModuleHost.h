// Module-wide state shared by every component of the library: the module handle, the one
// recursive lock, the dll-safe flag, the registry path, the factory handle and the creator
// table; plus the debugger-output routine and the bounded string routines.
#pragma once

#include <stdarg.h>

#include "mosri/Component.h"
#include "platform/Win32.h"

typedef IComponent* (*ComponentCreator)();

enum { MOSRI_PATH_CHARS = 260, MOSRI_MAX_CREATORS = 512 };

// The recursive module lock; created (and the dll-safe flag set to 1) on first enter.
void ModuleLockEnter();
void ModuleLockLeave();

// Holds ModuleLock for a scope.
class TModuleLockScope {
 public:
  TModuleLockScope() { ModuleLockEnter(); }
  ~TModuleLockScope() { ModuleLockLeave(); }
  TModuleLockScope(const TModuleLockScope&) = delete;
  TModuleLockScope& operator=(const TModuleLockScope&) = delete;
};

// Creates the lock unless it exists (process attach) / destroys it (process detach).
void ModuleLockCreate();
void ModuleLockDestroy();
int ModuleLockExists();

HMODULE GetModuleHandleOfModule();         // stored at process attach
void SetModuleHandleOfModule(HMODULE hModule);
HMODULE GetFactoryHandle();                // SetFactoryHandle; 0 means none
int GetDllSafe();                          // MosriSetDllSafe; 1 once the lock exists
// Copies the registry path (at most 259 characters) into out under the lock.
void CopyRegistryPath(char* lpszOut, int nOutSize);

void RegisterCreator(int nComponentId, ComponentCreator pfnCreator);
ComponentCreator FindCreator(int nComponentId);

// Registers a creator during static initialisation: static TCreatorRegistration r(1250, &Make);
struct TCreatorRegistration {
  TCreatorRegistration(int nComponentId, ComponentCreator pfnCreator) {
    RegisterCreator(nComponentId, pfnCreator);
  }
};

// Formats at most 1023 characters into a zero-filled buffer and hands it to the debugger
// output (OutputDebugStringA).
void DebugOutput(const char* lpszFormat, ...) __attribute__((format(printf, 1, 2)));

// Bounded string routines. Sizes are whole buffer sizes, terminator included. Results:
// 0 success, 22 invalid argument, 34 does not fit (destination unchanged).
int BoundedCopy(char* pDst, int nDstSize, const char* pSrc);
int BoundedCopyN(char* pDst, int nDstSize, const char* pSrc, int nCount);
int BoundedAppend(char* pDst, int nDstSize, const char* pSrc);
// Character count, or -1 when the output was cut or the arguments are invalid.
int BoundedFormat(char* pBuf, int nBufSize, int nMaxCount, const char* lpszFormat, va_list args);

// The live-component table (ComponentMap).
void SetLiveComponent(IComponent* pComponent, int nComponentId, unsigned int nCreatorId);
// Removes a deleted component's entry; when the table becomes empty and bNotify is set, the
// factory is told that the module can be unloaded.
void RemoveLiveComponent(IComponent* pComponent, int bNotify);
int LiveComponentCount();
// Writes the leak report (process detach).
void ReportLeaks();

// The factory unload notification (sent by RemoveLiveComponent under the lock).
void NotifyFactoryModuleCanUnload();
