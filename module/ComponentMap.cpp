// ComponentMap: the components the module has created and not yet deleted, by address.
//
// The entries do not own their components. Every access but the count holds ModuleLock; the
// count is mirrored in an atomic so MosriDllCanUnloadNow can read it without the lock.
#include <stdint.h>

#include <atomic>
#include <map>

#include "base/DebugOutput.h"
#include "module/ModuleHost.h"

namespace {

struct ComponentRecord {
  int nComponentId;
  unsigned int nCreatorId;
  IComponent* pComponent;
};

typedef std::map<uintptr_t, ComponentRecord> TComponentMap;

// Created on first use and discarded by the process-detach step, so that the leak report
// still finds it whatever order the platform runs static destructors in at exit.
TComponentMap* g_pComponentMap GUARDED_BY(g_ModuleLockRole);
std::atomic<int> g_nLiveComponents{0};

TComponentMap& Map() REQUIRES(g_ModuleLockRole) {
  if (!g_pComponentMap) g_pComponentMap = new TComponentMap;
  return *g_pComponentMap;
}

// At process detach, after the lock is gone: the thread of the entry routine is the only one.
void DiscardMap() NO_THREAD_SAFETY_ANALYSIS {
  delete g_pComponentMap;
  g_pComponentMap = nullptr;
  g_nLiveComponents = 0;
}

uintptr_t KeyOf(const IComponent* pComponent) { return reinterpret_cast<uintptr_t>(pComponent); }

// The leak report prints addresses as 32-bit numbers, as on the product's platform.
unsigned int Printable(const IComponent* pComponent) { return static_cast<unsigned int>(KeyOf(pComponent)); }

const char kSeparator[] = "Mosri[Error]:=================================================================\n";

}  // namespace

void SetLiveComponent(IComponent* pComponent, int nComponentId, unsigned int nCreatorId) {
  TModuleLockScope lock;
  Map()[KeyOf(pComponent)] = ComponentRecord{nComponentId, nCreatorId, pComponent};
  g_nLiveComponents = static_cast<int>(Map().size());
}

void RemoveLiveComponent(IComponent* pComponent, int bNotify) {
  TModuleLockScope lock;
  if (Map().erase(KeyOf(pComponent)) == 0) {
    DebugOutput("Mosri[Error]: To remove a component not exist\n");
    DebugOutput("Mosri[Error]: IComponent* = 0x%p\n", static_cast<void*>(pComponent));
  }
  g_nLiveComponents = static_cast<int>(Map().size());
  if (Map().empty() && bNotify) NotifyFactoryModuleCanUnload();
}

int LiveComponentCount() { return g_nLiveComponents; }

void FreeAutoFreeComponents() {
  TModuleLockScope lock;
  TComponentMap& map = Map();
  TComponentMap::iterator it = map.begin();
  while (it != map.end()) {
    const uintptr_t nKey = it->first;
    IComponent* pComponent = it->second.pComponent;
    if (pComponent->GetAutoFree()) pComponent->Release(0);
    // A release that deleted the component took its entry (and maybe others) with it: the
    // walk cannot keep its place and starts again from the lowest address. It ends because
    // every restart follows a removal.
    TComponentMap::iterator found = map.find(nKey);
    it = found == map.end() ? map.begin() : std::next(found);
  }
}

void ReportLeaks() {
  TModuleLockScope lock;
  const TComponentMap& map = Map();
  if (map.empty()) return;
  DebugOutput("%s", kSeparator);
  DebugOutput("Mosri[Error]:Found leak Mosri components. Count:%d\n", static_cast<int>(map.size()));
  for (const auto& entry : map) {
    const ComponentRecord& record = entry.second;
    DebugOutput("Mosri[Error]:ComponentID:0x%08x CreatorID:0x%08x Pointer:0x%08x\n",
                static_cast<unsigned int>(record.nComponentId), record.nCreatorId,
                Printable(record.pComponent));
  }
  DebugOutput("%s", kSeparator);
}

void ModuleProcessDetach() {
  if (!ModuleLockExists()) return;
  ReportLeaks();
  ModuleLockDestroy();
  DiscardMap();
}
