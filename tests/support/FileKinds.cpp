#include "support/FileKinds.h"

#include <string.h>

#include "platform/Win32.h"
#include "support/TestPaths.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mosri_test {
namespace {

// The kind is compared as text, so "a FIFO" must match the wording of MosriNotAFile exactly; a
// null kind counts as no FIFO.
bool IsFifo(const std::string& strPath) {
  const char* lpszKind = MosriNotAFile(strPath.c_str());
  return lpszKind && strcmp(lpszKind, "a FIFO") == 0;
}

#ifdef _WIN32

// Wine's own export: the Linux path of a Windows one (heap-allocated); empty elsewhere.
std::string UnixPathOf(const std::string& strPath) {
  typedef char*(__cdecl * PFN_UnixFileName)(const WCHAR*);
  auto pfnUnix = reinterpret_cast<PFN_UnixFileName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!pfnUnix) return std::string();
  std::wstring strWide(strPath.begin(), strPath.end());  // the test paths are ASCII
  char* lpszUnix = pfnUnix(strWide.c_str());
  if (!lpszUnix) return std::string();
  std::string strUnix(lpszUnix);
  HeapFree(GetProcessHeap(), 0, lpszUnix);
  return strUnix;
}

// Starts a Linux program on the file and waits until the FIFO is there (bWanted) or gone.
bool RunOnFifo(const char* lpszProgram, const std::string& strPath, bool bWanted) {
  const std::string strUnix = UnixPathOf(strPath);
  if (strUnix.empty() || strUnix.find('"') != std::string::npos) return false;
  std::string strCommand = std::string(lpszProgram) + " \"" + strUnix + "\"";
  STARTUPINFOA startup;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessA(nullptr, &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  for (int nTry = 0; nTry < 500; ++nTry) {
    if (IsFifo(strPath) == bWanted) return true;
    Sleep(10);
  }
  return false;
}

bool MakeFifo(const std::string& strPath) { return RunOnFifo("Z:\\usr\\bin\\mkfifo", strPath, true); }
void RemoveFifo(const std::string& strPath) { RunOnFifo("Z:\\bin\\rm -f", strPath, false); }

#else

bool MakeFifo(const std::string& strPath) {
  return mkfifo(NativePath(strPath).c_str(), 0600) == 0 && IsFifo(strPath);
}
void RemoveFifo(const std::string& strPath) { unlink(NativePath(strPath).c_str()); }

#endif

}  // namespace

Fifo::Fifo(const std::string& strPath) : m_strPath(strPath), m_bMade(MakeFifo(strPath)) {}

Fifo::~Fifo() {
  if (m_bMade) RemoveFifo(m_strPath);
}

#ifdef _WIN32
std::string NullDevice() { return "NUL"; }
#else
std::string NullDevice() { return "\\dev\\null"; }
#endif

}  // namespace mosri_test
