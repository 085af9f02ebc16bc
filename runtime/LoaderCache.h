// GetModuleHandleA and GetProcAddress answered from one kept look-up: the export of a library
// found by the library's name, with the loader's generation it was taken at (Win32.h). Every
// component pointer and log binding asks for MosFact.dll's CreateComponent, and between two
// changes of the loaded libraries the answer cannot differ, so the loader is asked once per
// change. Where the loader cannot tell of changes, every call asks it. A null answer sets the
// last error as the call it stands for did.
#pragma once

#include "platform/Win32.h"

// GetModuleHandleA (lpszName), for a name of a loaded library (not null): the kept look-up's
// library when it was found by that name.
HMODULE CachedModuleHandle(const char* lpszName);
// GetProcAddress (hModule, lpszName), for an export name (not an ordinal): the kept look-up's
// export when it is that export of hModule.
FARPROC CachedProcAddress(HMODULE hModule, const char* lpszName);
// GetProcAddress (GetModuleHandleA (lpszModule), lpszExport) as one look-up, the one that is
// kept (lpszExport not empty). Null, with the last error of the call that failed, when either
// does.
FARPROC CachedExportOf(const char* lpszModule, const char* lpszExport);
