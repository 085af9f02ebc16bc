#include "ModuleLibrary.h"

#include <string>

#include "support/TestPaths.h"

namespace lifetimetest {

namespace {
// An export as the function type it has (through void(*)(), which converts to any).
template <class T>
T Export(HMODULE hModule, const char* lpszName) {
  return reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(hModule, lpszName)));
}
}  // namespace

ModuleLibrary::ModuleLibrary() {
  const std::string strPath = mosri_test::ExeDirectory() + "\\AuthAccount.dll";
  m_hModule = LoadLibraryA(strPath.c_str());
  if (!m_hModule) return;
  auto pfnSetFactory = Export<PFN_SetFactoryHandle>(m_hModule, "SetFactoryHandle");
  m_pfnCreate = Export<PFN_CreateComponent>(m_hModule, "CreateComponent");
  auto pfnCanUnload = Export<PFN_MosriDllCanUnloadNow>(m_hModule, "MosriDllCanUnloadNow");
  if (!pfnSetFactory || !m_pfnCreate || !pfnCanUnload) return;
  pfnSetFactory(GetModuleHandleA("MosFact.dll"));
  m_pfnCanUnloadNow = pfnCanUnload;
}

ModuleLibrary::~ModuleLibrary() {
  if (m_hModule) FreeLibrary(m_hModule);
}

}  // namespace lifetimetest
