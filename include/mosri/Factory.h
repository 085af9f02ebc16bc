// The framework factory (component 361) that MosFact.dll hands out through its export
// CreateComponent(361, 0), and the log registration record.
#pragma once

#include "mosri/Component.h"

// Bits of the log flag words the factory fills at registration.
enum MosriLogLevel {
  MOSRI_LOG_ERROR = 1,
  MOSRI_LOG_TRACE = 2,
};

// What RegisterLog hands back: the one log file of the process and the lock that
// serialises writes to it. Owned by the factory; lives as long as the factory library.
struct LogTarget {
  CRITICAL_SECTION* pLock;  // may be null
  HANDLE hFile;             // INVALID_HANDLE_VALUE when there is no log file
};

struct ComponentFactory : IComponent, IEventSource {
  // A new component of that ID, or null. path names the component registry (an INI file);
  // null or empty means "Mosri.ini" beside the executable.
  virtual IComponent* CreateInstance(int nComponentId, const char* lpszPath) = 0;
  // Fills the two flag words (MosriLogLevel bits) from the section "Log" of the component
  // registry last given to CreateInstance (File, DebugLevels, FileLevels, DebugLevels.<id>,
  // FileLevels.<id>; without settings: Error lines to the debugger output, no file) and, when
  // the log file is open, *ppTarget. The words are written during the call only.
  virtual int RegisterLog(const char* lpszName, int nComponentId, DWORD* pDebugFlags, DWORD* pFileFlags,
                          LogTarget** ppTarget) = 0;
  // The event pump: dispatches due timer ticks and socket events on the calling thread,
  // waits at most nTimeoutMs (0 or less: no wait) for the first, returns how many were
  // dispatched. Every TCP client event and timer tick of the process is delivered inside this
  // call; a call from inside an event returns 0 at once. Libraries that notified
  // NotifyModuleCanUnload are unloaded here, outside every event.
  virtual int RunEvents(int nTimeoutMs) = 0;
  virtual int Reserved4() = 0;
  virtual int Reserved5() = 0;
  // A module tells the factory it has no live component left. The factory unloads it later,
  // from the pump, once the module's MosriDllCanUnloadNow answers 1.
  virtual int NotifyModuleCanUnload(HMODULE hModule) = 0;
  virtual int Reserved6() = 0;
  virtual int Reserved7() = 0;
  virtual int Reserved8() = 0;
  // Releases a component this factory made and returns 1; 0 for any other pointer.
  virtual int ReleaseInstance(IComponent* pComponent) = 0;

 protected:
  ~ComponentFactory() = default;
};
