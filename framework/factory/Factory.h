// ComponentFactory (component 361): the one factory of the process.
//
// CreateInstance makes the built-in components (1131 TCP client, 50 timer, 1046/1054 ciphers,
// 991 root-path store, 361 the factory itself) and, for any other ID, loads the library the
// component registry names and calls its CreateComponent(id, 0), first handing it the
// registry path (SetDLLRegistry) and this library (SetFactoryHandle) so that the library finds
// the same factory. The factory itself is never deleted; Release on it does nothing.
#pragma once

#include <memory>
#include <string>

#include "framework/factory/RegistrySnapshot.h"
#include "mosri/Factory.h"

namespace mosfact {

class CFactory : public ComponentFactory {
 public:
  int GetComponentID() override { return MOSRI_ID_FACTORY; }
  int GetVersion() override { return 1; }
  void Release(int) override {}
  int GetAutoFree() override { return m_nAutoFree; }
  void SetAutoFree(int nValue) override { m_nAutoFree = nValue; }
  void Reserved1() override {}
  void Reserved2() override {}
  void Reserved3() override {}
  void Advise(void*, DWORD) override {}
  DWORD Unadvise(void*) override { return 0; }

  IComponent* CreateInstance(int nComponentId, const char* lpszPath) override;
  int RegisterLog(const char* lpszName, int nComponentId, DWORD* pDebugFlags, DWORD* pFileFlags,
                  LogTarget** ppTarget) override;
  int RunEvents(int nTimeoutMs) override;
  int Reserved4() override { return 0; }
  int Reserved5() override { return 0; }
  int NotifyModuleCanUnload(HMODULE hModule) override;
  int Reserved6() override { return 0; }
  int Reserved7() override { return 0; }
  int Reserved8() override { return 0; }
  int ReleaseInstance(IComponent* pComponent) override;

 private:
  // pRegistry: null for a component made without a registry path (never the root-path store).
  IComponent* CreateBuiltIn(int nComponentId, const std::shared_ptr<const RegistrySnapshot>& pRegistry);
  IComponent* CreateFromLibrary(int nComponentId, const char* lpszPath, const RegistrySnapshot& registry);

  int m_nAutoFree = 0;
};

}  // namespace mosfact
