// The creator table: which component IDs the module builds, and with what.
#include "base/DebugOutput.h"
#include "module/ModuleHost.h"

namespace {

struct CreatorEntry {
  int nComponentId;
  ComponentCreator pfnCreator;
};

// Zero-initialised: filled by static initialisers of other files.
CreatorEntry g_Creators[MOSRI_MAX_CREATORS] GUARDED_BY(g_ModuleLockRole);
int g_nCreators GUARDED_BY(g_ModuleLockRole);

}  // namespace

void RegisterCreator(int nComponentId, ComponentCreator pfnCreator) {
  TModuleLockScope lock;
  if (g_nCreators >= MOSRI_MAX_CREATORS || nComponentId == 0 || !pfnCreator) return;
  g_Creators[g_nCreators++] = CreatorEntry{nComponentId, pfnCreator};
}

ComponentCreator FindCreator(int nComponentId) {
  TModuleLockScope lock;
  for (int i = 0; i < g_nCreators; ++i) {
    if (g_Creators[i].nComponentId == nComponentId) return g_Creators[i].pfnCreator;
  }
  return nullptr;
}

int CopyComponentIds(int* pIds, unsigned int nCapacity) {
  TModuleLockScope lock;
  // A null array with a capacity is refused like capacity 0: nothing is written.
  for (int i = 0; pIds && i < g_nCreators && static_cast<unsigned int>(i) < nCapacity; ++i)
    pIds[i] = g_Creators[i].nComponentId;
  return g_nCreators;
}

IComponent* CreateModuleComponent(int nComponentId, unsigned int nCreatorId) {
  ComponentCreator pfnCreator = FindCreator(nComponentId);
  if (!pfnCreator) {
    DebugOutput("Mosri[Error]: Can't find the factory method of Component\n");
    DebugOutput("Mosri[Error]: ComponentID=%d CreatorID=%u", nComponentId, nCreatorId);
    return nullptr;
  }
  // The constructor runs without the lock.
  IComponent* pComponent = pfnCreator();
  if (!pComponent) {
    DebugOutput("Mosri[Error]:CreateComponent method return NULL.\n");
    DebugOutput("Mosri[Error]: ComponentID=%d CreatorID=%u", nComponentId, nCreatorId);
    return nullptr;
  }
  SetLiveComponent(pComponent, nComponentId, nCreatorId);
  return pComponent;
}
