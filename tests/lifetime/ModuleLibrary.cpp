/*
 * Loads the library, finds its exports and hands it the factory, in that order, before a component
 * can be created. The unload pointer is stored last, so Loaded() is true only after the whole
 * sequence.
 */
#include "ModuleLibrary.h"

#include <string>

#include "support/ExportOf.h"
#include "support/TestPaths.h"

namespace lifetimetest {

ModuleLibrary::ModuleLibrary() {
  const std::string strPath = mosri_test::ExeDirectory() + "\\AuthAccount.dll";
  m_hModule = LoadLibraryA(strPath.c_str());
  if (!m_hModule) return;
  auto pfnSetFactory = mosri_test::ExportOf<PFN_SetFactoryHandle>(m_hModule, "SetFactoryHandle");
  m_pfnCreate = mosri_test::ExportOf<PFN_CreateComponent>(m_hModule, "CreateComponent");
  auto pfnCanUnload = mosri_test::ExportOf<PFN_MosriDllCanUnloadNow>(m_hModule, "MosriDllCanUnloadNow");
  if (!pfnSetFactory || !m_pfnCreate || !pfnCanUnload) return;
  pfnSetFactory(GetModuleHandleA("MosFact.dll"));
  m_pfnCanUnloadNow = pfnCanUnload;
}

ModuleLibrary::~ModuleLibrary() {
  // Also reached when an export was missing, since the handle is kept then.
  if (m_hModule) FreeLibrary(m_hModule);
}

}  // namespace lifetimetest
