// Dynamic libraries over dlopen. A module handle is the handle dlopen returns; the main
// program's is dlopen(NULL). Reference counts stay balanced: a look-up that opens a library
// only to find its handle closes it again.
#include <dlfcn.h>
#include <link.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "platform/Win32.h"
#include "platform/posix/LastError.h"
#include "platform/posix/PosixPath.h"

namespace {

// The handle of an already loaded object, without keeping a reference. lpszName == NULL
// means the main program.
HMODULE LoadedHandle(const char* lpszName) {
  void* hModule = dlopen(lpszName, RTLD_NOLOAD | RTLD_LAZY);
  if (hModule != NULL) dlclose(hModule);
  return hModule;
}

HMODULE MainProgram() { return LoadedHandle(NULL); }

// The link map of a handle of this process, or NULL when it is none (never dereferences an
// unknown pointer: the maps of the process are walked and compared).
struct link_map* LinkMapOf(HMODULE hModule) {
  struct link_map* pFirst = NULL;
  if (dlinfo(MainProgram(), RTLD_DI_LINKMAP, &pFirst) != 0) return NULL;
  for (struct link_map* p = pFirst; p != NULL; p = p->l_next) {
    if ((void*)p == hModule) return p;
  }
  return NULL;
}

std::string ExecutablePath() {
  char szPath[4096];
  ssize_t nLength = readlink("/proc/self/exe", szPath, sizeof(szPath) - 1);
  if (nLength <= 0) return std::string();
  return std::string(szPath, (size_t)nLength);
}

std::string LibraryPath(struct link_map* pMap) {
  if (pMap->l_name == NULL || pMap->l_name[0] == '\0') return std::string();
  char* lpszReal = realpath(pMap->l_name, NULL);
  if (lpszReal == NULL) return std::string(pMap->l_name);
  std::string strPath(lpszReal);
  free(lpszReal);
  return strPath;
}

}  // namespace

extern "C" HMODULE GetModuleHandleA(const char* lpszName) {
  if (lpszName == NULL) return MainProgram();
  HMODULE hModule = LoadedHandle(mosri_posix::PosixPath(lpszName).c_str());
  if (hModule == NULL) SetLastError(ERROR_MOD_NOT_FOUND);
  return hModule;
}

extern "C" HMODULE LoadLibraryA(const char* lpszPath) {
  if (lpszPath == NULL || *lpszPath == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return NULL;
  }
  HMODULE hModule = dlopen(mosri_posix::PosixPath(lpszPath).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (hModule == NULL) SetLastError(ERROR_MOD_NOT_FOUND);
  return hModule;
}

extern "C" BOOL FreeLibrary(HMODULE hModule) {
  if (hModule == NULL || LinkMapOf(hModule) == NULL || dlclose(hModule) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

extern "C" FARPROC GetProcAddress(HMODULE hModule, const char* lpszName) {
  if (hModule == NULL || lpszName == NULL || LinkMapOf(hModule) == NULL) {
    SetLastError(ERROR_INVALID_HANDLE);
    return NULL;
  }
  void* pSymbol = dlsym(hModule, lpszName);
  if (pSymbol == NULL) SetLastError(ERROR_PROC_NOT_FOUND);
  return pSymbol;
}

// Copies as much as fits and terminates; a cut name gives nSize and
// ERROR_INSUFFICIENT_BUFFER, as Windows since Vista does.
extern "C" DWORD GetModuleFileNameA(HMODULE hModule, char* lpszFileName, DWORD nSize) {
  std::string strPath;
  if (hModule == NULL || hModule == MainProgram()) {
    strPath = ExecutablePath();
  } else if (struct link_map* pMap = LinkMapOf(hModule)) {
    strPath = LibraryPath(pMap);
  } else {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (strPath.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (lpszFileName == NULL || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  strPath = mosri_posix::WindowsPath(strPath);
  if (strPath.size() >= nSize) {
    memcpy(lpszFileName, strPath.data(), nSize - 1);
    lpszFileName[nSize - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  memcpy(lpszFileName, strPath.c_str(), strPath.size() + 1);
  return (DWORD)strPath.size();
}

extern "C" HMODULE MosriModuleOfAddress(const void* pAddress) {
  Dl_info info;
  struct link_map* pMap = NULL;
  if (dladdr1(pAddress, &info, (void**)&pMap, RTLD_DL_LINKMAP) == 0 || pMap == NULL) return NULL;
  if (pMap->l_name == NULL || pMap->l_name[0] == '\0') return MainProgram();
  return LoadedHandle(pMap->l_name);
}
