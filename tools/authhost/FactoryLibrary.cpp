#include "tools/authhost/FactoryLibrary.h"

#include "mosri/Exports.h"
#include "platform/Win32.h"
#include "runtime/IniChain.h"

bool FactoryLibrary::Load(const std::string& path, std::string& error) {
  m_strPath = path;
  if (m_strPath.empty()) {
    // The same chain the module follows: "Mosri.ini" beside the program, its redirections,
    // then the "361" section.
    char ini[MOSRI_INI_PATH_CHARS] = {0};
    char library[MOSRI_INI_PATH_CHARS] = {0};
    FindIniFile(nullptr, ini, sizeof ini);
    FindFactoryLibraryPath(ini, library, sizeof library);
    m_strPath = library;
  }
  HMODULE hLibrary = LoadLibraryA(m_strPath.c_str());
  if (!hLibrary) {
    error = "cannot load the framework library " + m_strPath;
    return false;
  }
  auto create = reinterpret_cast<PFN_CreateComponent>(
      reinterpret_cast<void*>(GetProcAddress(hLibrary, "CreateComponent")));
  if (!create) {
    error = m_strPath + " has no CreateComponent export";
    return false;
  }
  m_pFactory = static_cast<ComponentFactory*>(create(MOSRI_ID_FACTORY, 0));
  if (!m_pFactory) {
    error = m_strPath + " returned no factory object";
    return false;
  }
  return true;
}
