/*
 * Answers a component ID with the factory itself, a built-in component or one made by a library
 * the registry names, tried in that order. Components other than the factory are tracked with
 * their library, null for a built-in, and ReleaseInstance releases only what is still tracked.
 * RunEvents ties event handling to unloading: libraries marked through NotifyModuleCanUnload go
 * just before or after a run of the pump, not inside it.
 */
#include "framework/factory/Factory.h"

#include <new>

#include "framework/config/RootPathStore.h"
#include "framework/crypto/Cipher.h"
#include "framework/factory/AnsiPath.h"
#include "framework/factory/Framework.h"
#include "framework/factory/ServiceComponent.h"
#include "framework/net/TcpClient.h"
#include "framework/net/Timer.h"
#include "mosri/Exports.h"

namespace mosfact {
namespace {

template <class Fn>
Fn Export(HMODULE hModule, const char* lpszName) {
  // Null when the library lacks the export, which callers test before use.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(hModule, lpszName)));
}

}  // namespace

IComponent* CFactory::CreateInstance(int nComponentId, const char* lpszPath) {
  // Not tracked: the factory belongs to the process, and ReleaseInstance answers it without a
  // Release.
  if (nComponentId == MOSRI_ID_FACTORY) return this;
  Framework& fw = TheFramework();
  try {
    // A built-in component made without a registry path reads nothing from the default
    // registry, so the chain is not followed for it (the root-path store resolves its root
    // against the registry's folder and always needs it).
    auto MakeBuiltIn = [&](const std::shared_ptr<const RegistrySnapshot>& pRegistry) {
      IComponent* pBuiltIn = CreateBuiltIn(nComponentId, pRegistry);
      if (pBuiltIn) fw.libraries.Track(pBuiltIn, nullptr);
      return pBuiltIn;
    };
    const bool bPathGiven = lpszPath && lpszPath[0];
    // An ID that is not built in gets null here and goes on to the registry.
    if (!bPathGiven && nComponentId != MOSRI_ID_ROOT_PATH)
      if (IComponent* pBuiltIn = MakeBuiltIn(nullptr)) return pBuiltIn;
    const std::shared_ptr<const RegistrySnapshot> pRegistry = fw.registry.Snapshot(lpszPath);
    // Tested before the log is pointed at this path and before a component is made with this
    // registry. NotAFile gives the words for the message, or null when there is nothing to report.
    if (pRegistry->NotAFile()) {
      fw.log.Error(MOSRI_ID_FACTORY, "Component %d: the component registry \"%s\" is %s, not a file.",
                   nComponentId, pRegistry->Path().c_str(), pRegistry->NotAFile());
      return nullptr;
    }
    if (bPathGiven) fw.log.UseRegistry(lpszPath);
    if (IComponent* pBuiltIn = MakeBuiltIn(pRegistry)) return pBuiltIn;
    return CreateFromLibrary(nComponentId, lpszPath, *pRegistry);
  } catch (...) {  // out of memory: nothing may leave through the interface
    fw.log.Error(MOSRI_ID_FACTORY, "Component %d: out of memory.", nComponentId);
    return nullptr;
  }
}

IComponent* CFactory::CreateBuiltIn(int nComponentId,
                                    const std::shared_ptr<const RegistrySnapshot>& pRegistry) {
  switch (nComponentId) {
    case MOSRI_ID_TCP_CLIENT:
      return MakeServiceComponent<CTcpClient>();
    case MOSRI_ID_TIMER:
      return MakeServiceComponent<CTimer>();
    case MOSRI_ID_REQUEST_CIPHER:
      return MakeServiceComponent<CCipher>(MOSRI_ID_REQUEST_CIPHER);
    case MOSRI_ID_REPLY_CIPHER:
      return MakeServiceComponent<CCipher>(MOSRI_ID_REPLY_CIPHER);
    case MOSRI_ID_ROOT_PATH:
      return MakeServiceComponent<CRootPathStore>(pRegistry);
    default:
      return nullptr;
  }
}

IComponent* CFactory::CreateFromLibrary(int nComponentId, const char* lpszPath,
                                        const RegistrySnapshot& registry) {
  LogFacility& log = TheFramework().log;
  const std::string& strIniPath = registry.Path();
  // Such a registry cannot be read, nor such a library loaded: saying that it names no library,
  // or that the library is missing, would send the reader looking in the wrong place.
  const std::string strRegistryProblem = AnsiPathProblem(strIniPath);
  if (!strRegistryProblem.empty()) {
    log.Error(MOSRI_ID_FACTORY, "Component %d: the path of the component registry \"%s\" %s.", nComponentId,
              strIniPath.c_str(), strRegistryProblem.c_str());
    return nullptr;
  }
  const std::string strLibrary = registry.LibraryOf(nComponentId);
  const std::string strLibraryProblem = AnsiPathProblem(strLibrary);
  if (!strLibraryProblem.empty()) {
    log.Error(MOSRI_ID_FACTORY, "Component %d: the path of the library \"%s\" %s.", nComponentId,
              strLibrary.c_str(), strLibraryProblem.c_str());
    return nullptr;
  }
  // An empty name holds no '?', so it passes the test above and is told apart here.
  if (strLibrary.empty()) {
    log.Error(MOSRI_ID_FACTORY, "Component %d: the component registry \"%s\" names no library for it.",
              nComponentId, strIniPath.c_str());
    return nullptr;
  }
  HMODULE hLibrary = TheFramework().libraries.Load(strLibrary.c_str());
  if (!hLibrary) {
    // GetLastError is read while the arguments are built, before the log makes calls of its own
    // that could replace the code.
    log.Error(MOSRI_ID_FACTORY, "Component %d: cannot load the library \"%s\" (error %u).", nComponentId,
              strLibrary.c_str(), static_cast<unsigned>(GetLastError()));
    return nullptr;
  }
  auto pfnCreate = Export<PFN_CreateComponent>(hLibrary, "CreateComponent");
  if (!pfnCreate) {
    log.Error(MOSRI_ID_FACTORY, "Component %d: the library \"%s\" has no export CreateComponent.",
              nComponentId, strLibrary.c_str());
    return nullptr;
  }
  // The library finds this factory (and the same registry) for the services it needs.
  if (auto pfnSetRegistry = Export<PFN_SetDLLRegistry>(hLibrary, "SetDLLRegistry")) {
    pfnSetRegistry(lpszPath ? lpszPath : "");
  }
  if (auto pfnSetFactory = Export<PFN_SetFactoryHandle>(hLibrary, "SetFactoryHandle")) {
    pfnSetFactory(OwnModule());
  }
  // Called last, so that the library already has its registry and factory while it makes the
  // component. Both of those exports are optional, and they are called again at each creation.
  IComponent* pComponent = pfnCreate(nComponentId, 0);
  if (!pComponent) {
    log.Error(MOSRI_ID_FACTORY, "Component %d: CreateComponent of \"%s\" made none.", nComponentId,
              strLibrary.c_str());
    return nullptr;
  }
  TheFramework().libraries.Track(pComponent, hLibrary);
  return pComponent;
}

// The first argument is not used. Running out of memory answers 0 instead of throwing through the
// interface.
int CFactory::RegisterLog(const char*, int nComponentId, DWORD* pDebugFlags, DWORD* pFileFlags,
                          LogTarget** ppTarget) {
  try {
    return TheFramework().log.Register(nComponentId, pDebugFlags, pFileFlags, ppTarget);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int CFactory::RunEvents(int nTimeoutMs) {
  Framework& fw = TheFramework();
  // A handler that calls RunEvents from inside a run gets 0 at once, so this call unloads no
  // library whose code may still be on the stack.
  if (fw.pump.Running()) return 0;
  try {
    fw.libraries.UnloadMarked();
    int nEvents = fw.pump.Run(nTimeoutMs);
    // Libraries marked during the run go now that its handlers have returned. If the run throws,
    // they wait for the next call, which unloads before it runs.
    fw.libraries.UnloadMarked();
    return nEvents;
  } catch (...) {
    fw.log.Error(MOSRI_ID_FACTORY, "An event handler threw an exception out of its event.");
    return 0;
  }
}

int CFactory::NotifyModuleCanUnload(HMODULE hModule) {
  return TheFramework().libraries.MarkForUnload(hModule) ? 1 : 0;
}

int CFactory::ReleaseInstance(IComponent* pComponent) {
  if (pComponent == this) return 1;
  // Untracked before the Release, which may destroy the component. A pointer without a record
  // answers 0 and is not released.
  if (!pComponent || !TheFramework().libraries.Untrack(pComponent)) return 0;
  pComponent->Release(0);
  return 1;
}

}  // namespace mosfact
