// FindIniFile and FindLibraryPath: the Redirect chain and the library section.
#include "runtime/IniChain.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "platform/Win32.h"
#include "runtime/PathPieces.h"

namespace {

const char kDefaultIniName[] = "Mosri.ini";
enum { READ_CHARS = 1024, FLAG_CHARS = 10, DEBUG_LINE_BYTES = 1024 };

void ReadValue(const char* lpszFile, const char* lpszSection, const char* lpszKey, const char* lpszDefault,
               char* pOut, int nOutSize) {
  pOut[0] = '\0';
  GetPrivateProfileStringA(lpszSection, lpszKey, lpszDefault, pOut, static_cast<DWORD>(nOutSize), lpszFile);
  pOut[nOutSize - 1] = '\0';
}

// Reads a value of up to 1023 characters and trims it into pOut.
void ReadTrimmed(const char* lpszFile, const char* lpszSection, const char* lpszKey, const char* lpszDefault,
                 char* pOut, int nOutSize) {
  char szRaw[READ_CHARS];
  ReadValue(lpszFile, lpszSection, lpszKey, lpszDefault, szRaw, sizeof szRaw);
  TrimText(szRaw, pOut, nOutSize);
}

// The file the chain starts at, before any Redirect is read.
void StartFile(const char* lpszStart, int nLocator, char* pOut, int nOutSize) {
  int nMaxChars = nLocator == LOCATOR_FIRST ? MOSRI_INI_PATH_CHARS - 2 : MOSRI_INI_PATH_CHARS - 1;
  if (!lpszStart || !lpszStart[0]) {
    mosri_path::FormatInDirectory(pOut, nOutSize, nMaxChars, GetExeDirectory(), kDefaultIniName);
  } else if (!IsAbsolutePath(lpszStart)) {
    mosri_path::FormatInDirectory(pOut, nOutSize, nMaxChars, GetExeDirectory(), lpszStart);
  } else {
    mosri_path::CopyPrefix(pOut, nOutSize, lpszStart, static_cast<int>(strlen(lpszStart)));
  }
}

}  // namespace

// The chain is linked without the module, so it writes the debugger output itself (at most
// 1023 characters, as every diagnostic).
void ReportLongChain(const char* lpszStartFile) {
  char szLine[DEBUG_LINE_BYTES] = {0};
  snprintf(szLine, sizeof szLine, "[Mosri_Error] Redirect chain from %s is longer than %d files.\n",
           lpszStartFile, static_cast<int>(MOSRI_MAX_REDIRECT_FILES));
  OutputDebugStringA(szLine);
}

bool FindIniFile(const char* lpszStart, char* pOut, int nOutSize, int nLocator, PFN_IniChainVisit pfnVisit,
                 void* pContext) {
  if (!pOut || nOutSize <= 0) return true;
  pOut[0] = '\0';
  char szStart[MOSRI_INI_PATH_CHARS] = {0};
  StartFile(lpszStart, nLocator, szStart, sizeof szStart);
  if (!szStart[0]) return true;  // an absolute start path longer than a path buffer
  char szIni[MOSRI_INI_PATH_CHARS];
  memcpy(szIni, szStart, sizeof szIni);
  // Absolute redirections may lead back to a file already read: the chain is bounded.
  for (int nFiles = 1;; ++nFiles) {
    char szRedirect[MOSRI_INI_PATH_CHARS];
    if (pfnVisit) pfnVisit(pContext, szIni);
    ReadValue(szIni, "Redirect", "Path", "", szRedirect, sizeof szRedirect);
    if (IsBlankText(szRedirect)) {
      mosri_path::CopyWhole(pOut, nOutSize, szIni);
      return true;
    }
    if (!IsAbsolutePath(szRedirect)) {
      // A relative redirection ends the chain: the file it names is not read for another.
      JoinToDirectory(szIni, szRedirect, pOut, nOutSize);
      return true;
    }
    if (nFiles == MOSRI_MAX_REDIRECT_FILES) {
      ReportLongChain(szStart);
      return false;
    }
    memcpy(szIni, szRedirect, sizeof szIni);
  }
}

void FindLibraryPath(const char* lpszIniPath, const char* lpszSection, char* pOut, int nOutSize) {
  if (!pOut || nOutSize <= 0) return;
  pOut[0] = '\0';
  // No configuration file (a chain that failed): no library either.
  if (!lpszIniPath || !lpszIniPath[0] || !lpszSection) return;
  char szDll[MOSRI_INI_PATH_CHARS];
  ReadTrimmed(lpszIniPath, lpszSection, "DLL", "", szDll, sizeof szDll);
  if (IsAbsolutePath(szDll)) {
    mosri_path::CopyWhole(pOut, nOutSize, szDll);
    return;
  }
  char szResult[MOSRI_INI_PATH_CHARS] = {0};
  char szFlag[FLAG_CHARS];
  ReadTrimmed(lpszIniPath, lpszSection, "NotUseDefaultDllPath", "0", szFlag, sizeof szFlag);
  if (szFlag[0] == '1') {
    JoinToDirectory(lpszIniPath, szDll, szResult, sizeof szResult);
  } else {
    char szPrefix[MOSRI_INI_PATH_CHARS];
    ReadValue(lpszIniPath, "DefaultValue", "DllPath", "", szPrefix, sizeof szPrefix);
    char szCandidate[MOSRI_INI_PATH_CHARS] = {0};
    if (!IsBlankText(szPrefix)) {
      mosri_path::Append(szCandidate, sizeof szCandidate, szPrefix);
      mosri_path::Append(szCandidate, sizeof szCandidate, "\\");
    }
    mosri_path::Append(szCandidate, sizeof szCandidate, szDll);
    if (IsAbsolutePath(szCandidate)) {
      memcpy(szResult, szCandidate, sizeof szResult);
    } else {
      JoinToDirectory(lpszIniPath, szCandidate, szResult, sizeof szResult);
    }
  }
  mosri_path::CopyWhole(pOut, nOutSize, szResult);
}

void FindFactoryLibraryPath(const char* lpszIniPath, char* pOut, int nOutSize) {
  FindLibraryPath(lpszIniPath, "361", pOut, nOutSize);
}
