// The INI chain that locates framework libraries: "Mosri.ini" beside the executable (or the
// file a caller names), its "Redirect" chain, and the library section of the file at the end
// of the chain ("361" for the factory library; the framework uses the decimal component ID of
// a component of another library). Shared by the module and the framework library
// (mosri_inichain), so both follow the same rules.
//
// Paths are in Windows form. Every path the chain builds lives in a buffer of
// MOSRI_INI_PATH_CHARS bytes (at most 259 characters); a piece that does not fit is left off,
// a result that does not fit the caller's buffer leaves it empty.
#pragma once

enum {
  MOSRI_INI_PATH_CHARS = 260,
  MOSRI_MAX_REDIRECT_FILES = 16,  // files read along one Redirect chain, the start file included
};

// How a library is located. The two differ only in what counts as "already at hand"
// (see LoadFactoryLibrary) and in the room for executable directory + INI name.
enum EFactoryLocator {
  LOCATOR_FIRST = 1,   // exe directory + INI name cut at 258 characters
  LOCATOR_SECOND = 2,  // cut at 259 characters
};

// --- Path terms ---
// Contains ':' anywhere or begins with '\' (on Linux a leading '/' counts too).
bool IsAbsolutePath(const char* lpszPath);
// Empty, or only spaces and tabs.
bool IsBlankText(const char* lpszText);
// lpszText without leading and trailing spaces and tabs, into pOut; empty when it does not fit.
void TrimText(const char* lpszText, char* pOut, int nOutSize);
// The path up to and including its last '\' (else its last '/'; else the path followed by '\').
void DirectoryPart(const char* lpszFilePath, char* pOut, int nOutSize);
// DirectoryPart(lpszFilePath) then lpszName, into an emptied pOut.
void JoinToDirectory(const char* lpszFilePath, const char* lpszName, char* pOut, int nOutSize);

// --- The chain ---
// The executable's directory, without the separator at the end; filled once per process.
const char* GetExeDirectory();
// Told of each file the chain is about to read, in the order read.
typedef void (*PFN_IniChainVisit)(void* pContext, const char* lpszFile);
// The configuration file reached from lpszStart: null or empty means "Mosri.ini" beside the
// executable, a relative start is taken beside the executable, then the Redirect chain. At
// most MOSRI_MAX_REDIRECT_FILES files are read; a longer chain writes the ReportLongChain line
// naming the start file, leaves pOut empty and returns false (true otherwise). pfnVisit, when
// given, is called with pContext before each file is read (the start file first).
bool FindIniFile(const char* lpszStart, char* pOut, int nOutSize, int nLocator = LOCATOR_SECOND,
                 PFN_IniChainVisit pfnVisit = nullptr, void* pContext = nullptr);
// The debugger-output line "[Mosri_Error] Redirect chain from <start file> is longer than 16
// files.", for a chain that is too long.
void ReportLongChain(const char* lpszStartFile);
// The library named by key "DLL" of section lpszSection of the file lpszIniPath, with
// "NotUseDefaultDllPath" of that section and "DllPath" of section "DefaultValue".
void FindLibraryPath(const char* lpszIniPath, const char* lpszSection, char* pOut, int nOutSize);
// FindLibraryPath with section "361", the factory library.
void FindFactoryLibraryPath(const char* lpszIniPath, char* pOut, int nOutSize);
