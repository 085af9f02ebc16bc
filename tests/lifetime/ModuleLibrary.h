// The built AuthAccount.dll loaded from the executable's folder for a scope, as a host loads
// it, with the framework library already in the process given as its factory.
#pragma once

#include "mosri/Exports.h"
#include "platform/Win32.h"

namespace lifetimetest {

class ModuleLibrary {
 public:
  ModuleLibrary();   // LoadLibraryA, then SetFactoryHandle(the loaded "MosFact.dll")
  ~ModuleLibrary();  // FreeLibrary
  ModuleLibrary(const ModuleLibrary&) = delete;
  ModuleLibrary& operator=(const ModuleLibrary&) = delete;

  // False when the library or one of its exports could not be found.
  bool Loaded() const { return m_pfnCanUnloadNow != nullptr; }
  IComponent* Create() const { return m_pfnCreate(MOSRI_ID_AUTH_ACCOUNT, 0); }
  int CanUnloadNow() const { return m_pfnCanUnloadNow(); }

 private:
  HMODULE m_hModule = nullptr;
  PFN_CreateComponent m_pfnCreate = nullptr;
  PFN_MosriDllCanUnloadNow m_pfnCanUnloadNow = nullptr;
};

}  // namespace lifetimetest
