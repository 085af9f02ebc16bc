// Component pointers: scope-bound access to components of the framework factory.
//
// A pointer finds the factory library, asks it for a factory object (component 361) and asks
// that for the component; its destructor gives the component back (ReleaseInstance, or the
// component's own Release(0) when the factory declines). The factory object is never released.
// Holders use pComponent directly and test it for null.
//
//   TRequestCipherPtr cipher;                 // 1046, lives for one encode
//   if (cipher.pComponent) cipher.pComponent->GetOutputSize(...);
//
// Long-lived sub-components move out of a temporary pointer into a field of their owner with
// CreateSubComponent; the owner gives them back with its component's Release(0).
#pragma once

#include "mosri/Cipher.h"
#include "mosri/Factory.h"
#include "mosri/Registry.h"
#include "mosri/TcpClient.h"
#include "mosri/Timer.h"
#include "platform/Win32.h"
#include "runtime/IniChain.h"

// The factory object of the library at hLibrary, through its export CreateComponent
// (nComponentId, 0); null with a "[Mosri_Error]" debugger-output line when there is none.
ComponentFactory* CreateFactoryObject(HMODULE hLibrary, int nComponentId);
// LoadFactoryLibrary (nLocator, lpszPath), then CreateFactoryObject (library, 361); a fresh
// factory object at every call, never released. Null, with its messages, when either fails.
ComponentFactory* AcquireFactory(const char* lpszPath, int nLocator);
// The factory object of a MosFact.dll already loaded in the process; never loads anything.
ComponentFactory* FindLoadedFactory();

// What a pointer type hands to the factory as the component registry path.
enum EMosriPtrPath {
  MOSRI_PTR_REGISTRY_PATH,  // the module's registry path (or the caller's, general pointers)
  MOSRI_PTR_NO_PATH,        // null
};

namespace mosri_ptr {
// Construction steps shared by every pointer type: finds the factory, creates nComponentId
// and sets its auto-free flag. *ppFactory and the result are null when that fails.
IComponent* Create(ComponentFactory** ppFactory, int nComponentId, const char* lpszPath, int nLocator,
                   int nAutoFree);
// A general pointer's path: a null or empty lpszPath becomes the module's registry path
// (copied into szOut, which the result then points at). Reports component ID 0.
const char* GeneralPath(const char* lpszPath, int nComponentId, char* szOut, int nOutSize);
// The module's registry path, copied into szOut.
const char* RegistryPath(char* szOut, int nOutSize);
// Gives pComponent back through pFactory, or with its own Release(0) when declined.
void GiveBack(ComponentFactory* pFactory, IComponent* pComponent);
}  // namespace mosri_ptr

// nDefaultId 0: a general pointer type, built only with (path, component ID).
template <class TInterface, int nDefaultId, int nLocator, EMosriPtrPath ePath, int nAutoFree, bool bReleases>
class TMosriPtr {
 public:
  TMosriPtr() {
    static_assert(nDefaultId != 0, "a general pointer needs a path and a component ID");
    char szPath[MOSRI_INI_PATH_CHARS];
    const char* lpszPath =
        ePath == MOSRI_PTR_REGISTRY_PATH ? mosri_ptr::RegistryPath(szPath, sizeof szPath) : nullptr;
    Create(nDefaultId, lpszPath);
  }
  TMosriPtr(const char* lpszPath, int nComponentId) {
    static_assert(nDefaultId == 0, "a fixed-ID pointer takes no arguments");
    char szPath[MOSRI_INI_PATH_CHARS];
    Create(nComponentId, mosri_ptr::GeneralPath(lpszPath, nComponentId, szPath, sizeof szPath));
  }
  virtual ~TMosriPtr() {
    if (bReleases && pComponent) mosri_ptr::GiveBack(pFactory, pComponent);
    pComponent = nullptr;
  }
  TMosriPtr(const TMosriPtr&) = delete;
  TMosriPtr& operator=(const TMosriPtr&) = delete;

  TInterface* pComponent = nullptr;
  ComponentFactory* pFactory = nullptr;

 private:
  void Create(int nComponentId, const char* lpszPath) {
    pComponent =
        static_cast<TInterface*>(mosri_ptr::Create(&pFactory, nComponentId, lpszPath, nLocator, nAutoFree));
  }
};

// The factory's unload notification: component 361 with auto-free 1, never released here.
typedef TMosriPtr<ComponentFactory, MOSRI_ID_FACTORY, LOCATOR_FIRST, MOSRI_PTR_REGISTRY_PATH, 1, false>
    TFactoryNotifyPtr;
// The root-path store, for one lookup.
typedef TMosriPtr<IRegistry, MOSRI_ID_ROOT_PATH, LOCATOR_FIRST, MOSRI_PTR_REGISTRY_PATH, 0, true>
    TRootPathPtr;
// General pointers: the TCP client and the timer, built only inside CreateSubComponent.
typedef TMosriPtr<ITcpClient, 0, LOCATOR_FIRST, MOSRI_PTR_REGISTRY_PATH, 0, true> TTcpClientPtr;
typedef TMosriPtr<ITimer, 0, LOCATOR_FIRST, MOSRI_PTR_REGISTRY_PATH, 0, true> TTimerPtr;
typedef TMosriPtr<IComponent, 0, LOCATOR_FIRST, MOSRI_PTR_REGISTRY_PATH, 0, true> TComponentPtr;
// The ciphers, for one encode or one parse; found through an already-loaded MosFact.dll.
typedef TMosriPtr<ICipher, MOSRI_ID_REQUEST_CIPHER, LOCATOR_SECOND, MOSRI_PTR_NO_PATH, 0, true>
    TRequestCipherPtr;
typedef TMosriPtr<ICipher, MOSRI_ID_REPLY_CIPHER, LOCATOR_SECOND, MOSRI_PTR_NO_PATH, 0, true> TReplyCipherPtr;

// Creates component nComponentId and moves it into *ppField: 1 when stored, 0 otherwise (the
// field is then unchanged). A null or empty path means the module's registry path. The caller
// releases any component already in the field first, and later gives the new one back with
// its Release(0).
template <class TInterface>
int CreateSubComponent(TInterface** ppField, int nComponentId, const char* lpszPath) {
  if (!ppField) return 0;
  TMosriPtr<TInterface, 0, LOCATOR_FIRST, MOSRI_PTR_REGISTRY_PATH, 0, true> temporary(lpszPath, nComponentId);
  if (!temporary.pComponent) return 0;
  *ppField = temporary.pComponent;
  temporary.pComponent = nullptr;  // ownership moves to the field
  return 1;
}

int CreateSubComponentRaw(IComponent** ppField, int nComponentId, const char* lpszPath);
