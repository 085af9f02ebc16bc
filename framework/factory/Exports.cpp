// The exports of MosFact.dll: CreateComponent(361, 0) hands out the process's factory; the
// others are the module-lifetime exports every library of the framework answers, so that a
// loader treats MosFact.dll like any component library.
#include "framework/factory/Factory.h"
#include "framework/factory/Framework.h"
#include "mosri/LibraryExports.h"

namespace {

// The components the factory builds itself, the factory first.
const int kBuiltInIds[] = {MOSRI_ID_FACTORY,        MOSRI_ID_TCP_CLIENT,   MOSRI_ID_TIMER,
                           MOSRI_ID_REQUEST_CIPHER, MOSRI_ID_REPLY_CIPHER, MOSRI_ID_ROOT_PATH};

}  // namespace

MOSRI_EXPORT IComponent* CreateComponent(int nComponentId, unsigned int nCreatorId) {
  (void)nCreatorId;
  if (nComponentId != MOSRI_ID_FACTORY) return nullptr;
  try {
    return &mosfact::TheFramework().factory;
  } catch (...) {
    return nullptr;  // out of memory while making the framework
  }
}

MOSRI_EXPORT int GetComponentIDs(int* pIds, unsigned int nCapacity) {
  const unsigned int nCount = sizeof kBuiltInIds / sizeof kBuiltInIds[0];
  for (unsigned int i = 0; pIds != nullptr && i < nCount && i < nCapacity; ++i) pIds[i] = kBuiltInIds[i];
  return static_cast<int>(nCount);
}

// The component registry CreateInstance reads when it is given no path; every registry is
// checked again at its next look.
MOSRI_EXPORT int SetDLLRegistry(const char* lpszPath) {
  try {
    mosfact::TheFramework().registry.SetDefault(lpszPath);
  } catch (...) {
    // out of memory while making the framework: there is no registry to set
  }
  return 0;
}

// The framework is the factory: there is no other factory for it to use.
MOSRI_EXPORT HMODULE SetFactoryHandle(HMODULE hFactory) { return hFactory; }

// 1 when no component the factory made is alive and it holds no library loaded.
MOSRI_EXPORT int MosriDllCanUnloadNow(void) { return mosfact::TheFramework().libraries.Idle() ? 1 : 0; }

MOSRI_EXPORT void MosriDllFreeMap(void) { mosfact::TheFramework().libraries.ReleaseAutoFreeBuiltIns(); }

MOSRI_EXPORT int MosriSetDllSafe(int nFlag) { return nFlag; }
