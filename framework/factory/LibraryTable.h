// The libraries the factory loaded for components of other IDs, the components the factory
// made, and the libraries waiting to be unloaded. The factory keeps one reference to each
// library it loaded; it unloads one only from the event pump, after the library said it has
// no component left (NotifyModuleCanUnload) and its MosriDllCanUnloadNow agrees.
#pragma once

#include <map>
#include <set>
#include <string>

#include "base/Mutex.h"
#include "mosri/Component.h"
#include "platform/Win32.h"

namespace mosfact {

class LibraryTable {
 public:
  // The library at that path, loaded once; null when it cannot be loaded.
  HMODULE Load(const char* lpszPath);
  // Records a component the factory made (hOwner: its library, null for a built-in one).
  void Track(IComponent* pComponent, HMODULE hOwner);
  // Forgets a component; false when the factory did not make it (or it is gone already).
  bool Untrack(IComponent* pComponent);
  // Marks a library this factory loaded; false for any other handle.
  bool MarkForUnload(HMODULE hModule);
  // Unloads each marked library whose MosriDllCanUnloadNow answers 1; the others stay loaded
  // (and unmarked) until they notify again. Never call from inside one of those libraries.
  void UnloadMarked();
  // True when no component the factory made is alive and no library is loaded.
  bool Idle();
  // Releases every built-in component whose auto-free flag is set.
  void ReleaseAutoFreeBuiltIns();

 private:
  Mutex m_mutex;
  std::set<HMODULE> m_loaded GUARDED_BY(m_mutex);
  std::set<HMODULE> m_marked GUARDED_BY(m_mutex);
  std::map<IComponent*, HMODULE> m_components GUARDED_BY(m_mutex);
};

}  // namespace mosfact
