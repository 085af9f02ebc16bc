// The executable's directory, cached for the process.
#include <string.h>

#include <mutex>

#include "platform/Win32.h"
#include "runtime/IniChain.h"

namespace {

char g_szExeDirectory[MOSRI_INI_PATH_CHARS];
std::once_flag g_ExeDirectoryOnce;

void FillExeDirectory() {
  char szFileName[MOSRI_INI_PATH_CHARS] = {0};
  GetModuleFileNameA(nullptr, szFileName, sizeof szFileName);
  szFileName[sizeof szFileName - 1] = '\0';  // a cut name may come back without a terminator
  char* pSeparator = strrchr(szFileName, '\\');
  if (pSeparator) *pSeparator = '\0';
  memcpy(g_szExeDirectory, szFileName, sizeof szFileName);
}

}  // namespace

const char* GetExeDirectory() {
  // Two threads may ask first at once; the directory is written once, before anyone reads it.
  std::call_once(g_ExeDirectoryOnce, FillExeDirectory);
  return g_szExeDirectory;
}
