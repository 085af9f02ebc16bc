// The component registry of the process: an INI file (by default "Mosri.ini" beside the
// executable, then its "Redirect" chain) that names the library of each component ID and holds
// the framework's settings. The factory, the log facility and the root-path store read it
// through one snapshot per start path (RegistrySnapshot.h).
//
// A snapshot is checked again (the stamps of its files compared, the registry read again when
// one differs) at the first look after CHECK_INTERVAL_MS have passed since its last check, and
// at the first look after any SetDefault (the export SetDLLRegistry); between checks every
// look answers the same snapshot. A second lets an edited registry hold by the time its editor
// has turned back to the game, while a burst of bindings (every log line of a component binds
// anew) costs one look at the clock each instead of a stamp of every file each.
//
// Thread-safe: a look holds the mutex only to find the snapshot and hand out a reference to
// it; checks and reads run outside it, and a look while another thread checks the same
// snapshot answers the snapshot as it was.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Mutex.h"
#include "framework/factory/RegistrySnapshot.h"
#include "mosri/Win32Types.h"

namespace mosfact {

// Whether a chain too long is reported again (its debugger-output line) at a look that finds
// its snapshot still in force.
enum EChainFailure {
  CHAIN_FAILURE_EVERY_CALL,    // what CreateInstance reports
  CHAIN_FAILURE_WHEN_CHANGED,  // a look that reports nothing new
};

class ComponentRegistry {
 public:
  enum {
    CHECK_INTERVAL_MS = 1000,
    MAX_SNAPSHOTS = 8,  // the default start path and the few a process names; the least recently used goes
  };
  // Milliseconds, 32 bits, wrapping (GetTickCount, or a test's clock).
  typedef DWORD (*TTickSource)();

  explicit ComponentRegistry(TTickSource pfnNow) : m_pfnNow(pfnNow) {}
  ComponentRegistry(const ComponentRegistry&) = delete;
  ComponentRegistry& operator=(const ComponentRegistry&) = delete;

  // The registry reached from a start path; null or empty: the path given to SetDefault, else
  // "Mosri.ini" beside the executable.
  std::shared_ptr<const RegistrySnapshot> Snapshot(const char* lpszStart,
                                                   EChainFailure eFailure = CHAIN_FAILURE_EVERY_CALL);
  // The start path of a look without one (the export SetDLLRegistry): null, empty or 260
  // characters and longer clear it. Every snapshot is checked again at its next look.
  void SetDefault(const char* lpszPath);

 private:
  struct Kept {
    std::string strStart;
    std::shared_ptr<const RegistrySnapshot> pSnapshot;
    DWORD dwChecked;            // m_pfnNow() at the last check
    unsigned long nGeneration;  // m_nGeneration then
  };

  TTickSource m_pfnNow;
  Mutex m_mutex;
  std::string m_strDefault GUARDED_BY(m_mutex);
  unsigned long m_nGeneration GUARDED_BY(m_mutex) = 0;  // counts the SetDefault calls
  std::vector<Kept> m_kept GUARDED_BY(m_mutex);         // the most recently looked at first
};

}  // namespace mosfact
