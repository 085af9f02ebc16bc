// The root path from the root-path store, and configuration paths relative to it.
#include "runtime/PathResolver.h"

#include <stdio.h>
#include <string.h>

#include "base/BoundedString.h"
#include "base/Mutex.h"
#include "runtime/IniChain.h"
#include "runtime/MosriPtr.h"

namespace {

const char kRootPathKey[] = "mosri_rootpath";
const char kRootPathValue[] = "mosri_rootpath_data";

// Two threads may ask first at once: the fill is serialised, and readers only ever see a
// complete path (the cache is written once when it holds a non-empty path).
Mutex g_RootPathMutex;
char g_szRootPath[MOSRI_INI_PATH_CHARS] GUARDED_BY(g_RootPathMutex);

// The store's value, or the executable's directory when the store cannot give one.
void ReadRootPath(char* szOut, int nOutSize) {
  TRootPathPtr store;
  if (store.pComponent) {
    DWORD dwKey = 0;
    if (store.pComponent->OpenKey(MOSRI_REGISTRY_ROOT, kRootPathKey, 1, MOSRI_REGISTRY_ROOT, &dwKey)) {
      int nType = 1;
      int nSize = nOutSize;
      if (store.pComponent->QueryValue(dwKey, kRootPathValue, &nType, szOut, &nSize)) {
        szOut[nOutSize - 1] = '\0';
        return;
      }
    }
  }
  memset(szOut, 0, static_cast<size_t>(nOutSize));
  BoundedCopy(szOut, nOutSize, GetExeDirectory());
}

}  // namespace

const char* GetRootPath() {
  MutexLock lock(g_RootPathMutex);
  if (!g_szRootPath[0]) {
    char szRead[MOSRI_INI_PATH_CHARS] = {0};
    ReadRootPath(szRead, sizeof szRead);
    memcpy(g_szRootPath, szRead, sizeof g_szRootPath);
  }
  return g_szRootPath;
}

void TPathResolver::OnPathEvent(int, int) {}

int TPathResolver::JoinRootPath(const char* lpszName, char* pOut, int nOutSize) {
  if (!lpszName || !pOut || nOutSize < 2) return 0;
  snprintf(pOut, static_cast<size_t>(nOutSize), "%s\\%s", GetRootPath(), lpszName);
  pOut[nOutSize - 1] = '\0';
  return 1;
}

int TPathResolver::ResolveConfigPath(const char* lpszPath, char* pOut, int nOutSize) {
  if (lpszPath && IsAbsolutePath(lpszPath)) {
    if (!pOut || nOutSize <= 0 || strlen(lpszPath) >= static_cast<size_t>(nOutSize)) return 0;
    memcpy(pOut, lpszPath, strlen(lpszPath) + 1);
    return 1;
  }
  return JoinRootPath(lpszPath, pOut, nOutSize);
}
