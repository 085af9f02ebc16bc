// Obtaining the factory object and creating and giving back components through it.
#include "runtime/MosriPtr.h"

#include "base/DebugOutput.h"
#include "module/ModuleHost.h"
#include "mosri/Exports.h"
#include "runtime/FactoryLocator.h"
#include "runtime/LoaderCache.h"

namespace {

const char kFactoryLibraryName[] = "MosFact.dll";
const char kCreateExport[] = "CreateComponent";

PFN_CreateComponent FindCreateExport(HMODULE hLibrary) {
  return reinterpret_cast<PFN_CreateComponent>(
      reinterpret_cast<void*>(CachedProcAddress(hLibrary, kCreateExport)));
}

// CreateComponent of the MosFact.dll loaded now, in one kept look-up; null when there is none
// or it has no such export (the callers then take the steps one by one for their messages).
PFN_CreateComponent LoadedCreateExport() {
  return reinterpret_cast<PFN_CreateComponent>(
      reinterpret_cast<void*>(CachedExportOf(kFactoryLibraryName, kCreateExport)));
}

ComponentFactory* CallCreate(PFN_CreateComponent pfnCreate, int nComponentId) {
  IComponent* pObject = pfnCreate(nComponentId, 0);
  if (!pObject) {
    DebugOutput("[Mosri_Error] CreateComponent(ComponentId=%u) return null.\n",
                static_cast<unsigned int>(nComponentId));
  }
  return static_cast<ComponentFactory*>(pObject);
}

}  // namespace

ComponentFactory* CreateFactoryObject(HMODULE hLibrary, int nComponentId) {
  PFN_CreateComponent pfnCreate = FindCreateExport(hLibrary);
  if (!pfnCreate) {
    DebugOutput("[Mosri_Error] Can't find CreateComponent().\n");
    return nullptr;
  }
  return CallCreate(pfnCreate, nComponentId);
}

ComponentFactory* AcquireFactory(const char* lpszPath, int nLocator) {
  ComponentFactory* pFactory = nullptr;
  // The second locator's library at hand is the MosFact.dll already loaded (FactoryLocator): the
  // ciphers of every packet find its export in one look-up.
  PFN_CreateComponent pfnLoaded = nLocator == LOCATOR_SECOND ? LoadedCreateExport() : nullptr;
  if (pfnLoaded) {
    pFactory = CallCreate(pfnLoaded, MOSRI_ID_FACTORY);
  } else {
    HMODULE hLibrary = LoadFactoryLibrary(nLocator, lpszPath);
    if (!hLibrary) {
      DebugOutput("[Mosri_Error] Load MosFact.dll Fail.\n");
      return nullptr;
    }
    pFactory = CreateFactoryObject(hLibrary, MOSRI_ID_FACTORY);
  }
  if (!pFactory) DebugOutput("[Mosri_Error] Create ComponentFactory in MosFact.dll Fail\n");
  return pFactory;
}

ComponentFactory* FindLoadedFactory() {
  // One look-up where the factory is there, as for every log binding; otherwise the steps one
  // by one tell what is missing.
  PFN_CreateComponent pfnCreate = LoadedCreateExport();
  if (!pfnCreate) {
    HMODULE hLibrary = CachedModuleHandle(kFactoryLibraryName);
    if (!hLibrary) return nullptr;
    pfnCreate = FindCreateExport(hLibrary);
  }
  if (!pfnCreate) {
    OutputDebugStringA("Can't find CreateComponent() in MosFact.dll or MosFact.dll is missed\n");
    return nullptr;
  }
  IComponent* pObject = pfnCreate(MOSRI_ID_FACTORY, 0);
  if (!pObject) OutputDebugStringA("Invoke CreateComponent() in MosFact.dll return null.\n");
  return static_cast<ComponentFactory*>(pObject);
}

namespace mosri_ptr {

IComponent* Create(ComponentFactory** ppFactory, int nComponentId, const char* lpszPath, int nLocator,
                   int nAutoFree) {
  *ppFactory = AcquireFactory(lpszPath, nLocator);
  if (!*ppFactory) return nullptr;
  IComponent* pComponent = (*ppFactory)->CreateInstance(nComponentId, lpszPath);
  if (pComponent) pComponent->SetAutoFree(nAutoFree);
  return pComponent;
}

const char* RegistryPath(char* szOut, int nOutSize) {
  szOut[0] = '\0';
  CopyRegistryPath(szOut, nOutSize);
  return szOut;
}

const char* GeneralPath(const char* lpszPath, int nComponentId, char* szOut, int nOutSize) {
  if (nComponentId == 0) DebugOutput("[Mosri_Error] TMosriPtr with ComponentId = 0\n");
  if (lpszPath && lpszPath[0]) return lpszPath;
  return RegistryPath(szOut, nOutSize);
}

void GiveBack(ComponentFactory* pFactory, IComponent* pComponent) {
  if (!pFactory->ReleaseInstance(pComponent)) pComponent->Release(0);
}

}  // namespace mosri_ptr

int CreateSubComponentRaw(IComponent** ppField, int nComponentId, const char* lpszPath) {
  return CreateSubComponent(ppField, nComponentId, lpszPath);
}
