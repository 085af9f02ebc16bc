// LoadFactoryLibrary: the library at hand, or the one the INI chain names.
#include "runtime/FactoryLocator.h"

#include "module/ModuleHost.h"
#include "runtime/LoaderCache.h"

namespace {

const char kFactoryLibraryName[] = "MosFact.dll";

// LOCATOR_FIRST looks only at the handle the module was given: a library that is merely loaded
// under this name does not count, and the chain is followed.
HMODULE LibraryAtHand(int nLocator) {
  if (nLocator == LOCATOR_FIRST) return GetFactoryHandle();
  return CachedModuleHandle(kFactoryLibraryName);
}

}  // namespace

HMODULE LoadFactoryLibrary(int nLocator, const char* lpszStart) {
  if (HMODULE hLibrary = LibraryAtHand(nLocator)) return hLibrary;
  // Declared at this level because lpszChainStart may point into it until FindIniFile returns.
  char szRegistryPath[MOSRI_INI_PATH_CHARS] = {0};
  const char* lpszChainStart = nullptr;
  if (nLocator == LOCATOR_FIRST) {
    lpszChainStart = lpszStart;
    if (!lpszChainStart || !lpszChainStart[0]) {
      CopyRegistryPath(szRegistryPath, sizeof szRegistryPath);
      lpszChainStart = szRegistryPath;
    }
  }
  char szIni[MOSRI_INI_PATH_CHARS] = {0};
  FindIniFile(lpszChainStart, szIni, sizeof szIni, nLocator);
  char szLibrary[MOSRI_INI_PATH_CHARS] = {0};
  FindFactoryLibraryPath(szIni, szLibrary, sizeof szLibrary);
  // A failed chain leaves szIni empty, which leaves szLibrary empty too, so both failures end
  // here.
  if (!szLibrary[0]) return nullptr;
  return LoadLibraryA(szLibrary);
}
