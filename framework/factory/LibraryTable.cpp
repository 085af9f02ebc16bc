#include "framework/factory/LibraryTable.h"

#include <vector>

#include "framework/factory/Framework.h"
#include "mosri/Exports.h"

namespace mosfact {

HMODULE LibraryTable::Load(const char* lpszPath) {
  HMODULE hModule = LoadLibraryA(lpszPath);
  if (!hModule) return nullptr;
  MutexLock lock(m_mutex);
  if (!m_loaded.insert(hModule).second) FreeLibrary(hModule);  // keep a single reference
  m_marked.erase(hModule);  // about to get a new component: not unloadable now
  return hModule;
}

void LibraryTable::Track(IComponent* pComponent, HMODULE hOwner) {
  MutexLock lock(m_mutex);
  m_components[pComponent] = hOwner;
}

bool LibraryTable::Untrack(IComponent* pComponent) {
  MutexLock lock(m_mutex);
  return m_components.erase(pComponent) > 0;
}

bool LibraryTable::MarkForUnload(HMODULE hModule) {
  MutexLock lock(m_mutex);
  if (!m_loaded.count(hModule)) return false;
  m_marked.insert(hModule);
  return true;
}

void LibraryTable::UnloadMarked() {
  std::vector<HMODULE> candidates;
  {
    MutexLock lock(m_mutex);
    candidates.assign(m_marked.begin(), m_marked.end());
    m_marked.clear();
  }
  for (HMODULE hModule : candidates) {
    auto pfnCanUnload = reinterpret_cast<PFN_MosriDllCanUnloadNow>(
        reinterpret_cast<void*>(GetProcAddress(hModule, "MosriDllCanUnloadNow")));
    if (!pfnCanUnload || pfnCanUnload() != 1) continue;
    {
      MutexLock lock(m_mutex);
      m_loaded.erase(hModule);
      for (auto it = m_components.begin(); it != m_components.end();) {
        it = it->second == hModule ? m_components.erase(it) : std::next(it);
      }
    }
    TheFramework().log.Trace(MOSRI_ID_FACTORY, "Unloading library %p: it has no component left.",
                             static_cast<void*>(hModule));
    FreeLibrary(hModule);
  }
}

bool LibraryTable::Idle() {
  MutexLock lock(m_mutex);
  return m_components.empty() && m_loaded.empty();
}

void LibraryTable::ReleaseAutoFreeBuiltIns() {
  std::vector<IComponent*> builtIns;
  {
    MutexLock lock(m_mutex);
    for (const auto& entry : m_components) {
      if (entry.second == nullptr) builtIns.push_back(entry.first);
    }
  }
  // Outside the lock: a release takes the component out of the table. A component released
  // meanwhile by its owner is skipped.
  for (IComponent* pComponent : builtIns) {
    {
      MutexLock lock(m_mutex);
      if (!m_components.count(pComponent)) continue;
    }
    if (pComponent->GetAutoFree()) pComponent->Release(0);
  }
}

}  // namespace mosfact
