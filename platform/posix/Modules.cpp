// Dynamic libraries over dlopen. A module handle is the handle dlopen returns; the main
// program's is dlopen(NULL). Reference counts stay balanced: a look-up that opens a library
// only to find its handle closes it again. Names are taken as Windows takes them: ".dll"
// added to a name without extension, loaded libraries matched without regard to case, and a
// bare file name looked for beside the program first.
#include <dlfcn.h>
#include <link.h>
#include <stddef.h>
#include <string.h>
#include <strings.h>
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
  if (hModule != nullptr) dlclose(hModule);
  return hModule;
}

// The program's handle never changes: asked once.
HMODULE MainProgram() {
  static const HMODULE s_hMain = LoadedHandle(nullptr);
  return s_hMain;
}

// The link map of a handle of this process, or NULL when it is none (never dereferences an
// unknown pointer: the maps of the process are walked and compared).
struct link_map* LinkMapOf(HMODULE hModule) {
  struct link_map* pFirst = nullptr;
  if (dlinfo(MainProgram(), RTLD_DI_LINKMAP, &pFirst) != 0) return nullptr;
  for (struct link_map* p = pFirst; p != nullptr; p = p->l_next) {
    if ((void*)p == hModule) return p;
  }
  return nullptr;
}

std::string ExecutablePath() {
  char szPath[4096];
  ssize_t nLength = readlink("/proc/self/exe", szPath, sizeof(szPath) - 1);
  if (nLength <= 0) return std::string();
  return std::string(szPath, (size_t)nLength);
}

std::string ExecutableFolder() {
  std::string strPath = ExecutablePath();
  return strPath.substr(0, strPath.find_last_of('/'));
}

// The file name Windows looks for: ".dll" added to a name without extension, a final '.'
// (which means "no extension") dropped.
std::string LibraryFileName(const char* lpszName) {
  std::string strName = mosri_posix::PosixPath(lpszName);
  size_t nSlash = strName.find_last_of('/');
  size_t nBase = nSlash == std::string::npos ? 0 : nSlash + 1;
  if (!strName.empty() && strName.back() == '.') {
    strName.pop_back();
  } else if (strName.find('.', nBase) == std::string::npos) {
    strName += ".dll";
  }
  return strName;
}

bool IsBareName(const std::string& strName) { return strName.find('/') == std::string::npos; }

// The link map of a loaded library whose file name is strName, a bare name compared without
// regard to case; the main program is not among them. (A path names one file: dlopen finds
// it exactly.)
struct link_map* FindLoadedByFileName(const std::string& strName) {
  struct link_map* pFirst = nullptr;
  if (!IsBareName(strName) || dlinfo(MainProgram(), RTLD_DI_LINKMAP, &pFirst) != 0) return nullptr;
  for (struct link_map* p = pFirst->l_next; p != nullptr; p = p->l_next) {
    if (p->l_name == nullptr || p->l_name[0] == '\0') continue;
    const char* lpszSlash = strrchr(p->l_name, '/');
    if (strcasecmp(lpszSlash != nullptr ? lpszSlash + 1 : p->l_name, strName.c_str()) == 0) return p;
  }
  return nullptr;
}

std::string LibraryPath(struct link_map* pMap) {
  if (pMap->l_name == nullptr || pMap->l_name[0] == '\0') return std::string();
  char* lpszReal = realpath(pMap->l_name, nullptr);
  if (lpszReal == nullptr) return std::string(pMap->l_name);
  std::string strPath(lpszReal);
  free(lpszReal);
  return strPath;
}

}  // namespace

extern "C" HMODULE GetModuleHandleA(const char* lpszName) {
  if (lpszName == nullptr) return MainProgram();
  std::string strName = LibraryFileName(lpszName);
  HMODULE hModule = LoadedHandle(strName.c_str());
  if (hModule == nullptr) hModule = FindLoadedByFileName(strName);
  if (hModule == nullptr) SetLastError(ERROR_MOD_NOT_FOUND);
  return hModule;
}

extern "C" HMODULE LoadLibraryA(const char* lpszPath) {
  if (lpszPath == nullptr || *lpszPath == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string strName = LibraryFileName(lpszPath);
  std::string strOpened = strName;
  if (struct link_map* pLoaded = FindLoadedByFileName(strName)) {
    strOpened = pLoaded->l_name;  // one more reference to the library already there
  } else if (IsBareName(strName)) {
    std::string strBeside = ExecutableFolder() + "/" + strName;
    if (access(strBeside.c_str(), F_OK) == 0) strOpened = strBeside;
  }
  // Windows refuses at once what is not a file: a folder as access denied, a FIFO or a device
  // as no program image (dlopen would wait for ever on a FIFO).
  if (const char* lpszKind = IsBareName(strOpened) ? nullptr : MosriNotAFile(strOpened.c_str())) {
    SetLastError(strcmp(lpszKind, "a folder") == 0 ? ERROR_ACCESS_DENIED : ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  HMODULE hModule = dlopen(strOpened.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (hModule == nullptr) SetLastError(ERROR_MOD_NOT_FOUND);
  return hModule;
}

extern "C" BOOL FreeLibrary(HMODULE hModule) {
  if (hModule == nullptr || LinkMapOf(hModule) == nullptr || dlclose(hModule) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

extern "C" FARPROC GetProcAddress(HMODULE hModule, const char* lpszName) {
  if (hModule == nullptr || lpszName == nullptr || LinkMapOf(hModule) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void* pSymbol = dlsym(hModule, lpszName);
  if (pSymbol == nullptr) SetLastError(ERROR_PROC_NOT_FOUND);
  return pSymbol;
}

// Copies as much as fits and terminates; a cut name gives nSize and
// ERROR_INSUFFICIENT_BUFFER, as Windows since Vista does.
extern "C" DWORD GetModuleFileNameA(HMODULE hModule, char* lpszFileName, DWORD nSize) {
  std::string strPath;
  if (hModule == nullptr || hModule == MainProgram()) {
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
  if (lpszFileName == nullptr || nSize == 0) {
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

namespace {

// The first object reported carries the loader's counters; no other is looked at.
int TakeCounters(struct dl_phdr_info* pInfo, size_t nSize, void* pGeneration) {
  if (nSize < offsetof(struct dl_phdr_info, dlpi_subs) + sizeof pInfo->dlpi_subs) return 1;
  *(unsigned long long*)pGeneration = (unsigned long long)(pInfo->dlpi_adds + pInfo->dlpi_subs);
  return 1;
}

}  // namespace

extern "C" unsigned long long MosriLoaderGeneration(void) {
  unsigned long long nGeneration = 0;
  dl_iterate_phdr(TakeCounters, &nGeneration);
  return nGeneration;
}

extern "C" HMODULE MosriModuleOfAddress(const void* pAddress) {
  Dl_info info;
  struct link_map* pMap = nullptr;
  if (dladdr1(pAddress, &info, (void**)&pMap, RTLD_DL_LINKMAP) == 0 || pMap == nullptr) return nullptr;
  if (pMap->l_name == nullptr || pMap->l_name[0] == '\0') return MainProgram();
  return LoadedHandle(pMap->l_name);
}
