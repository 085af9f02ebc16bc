// GetModuleHandleA and GetProcAddress with their answers kept until the process loads or
// unloads a library (MosriLoaderGeneration, platform/Win32.h). Every component pointer and log binding
// looks up the factory library and its export CreateComponent; between two changes of the
// loaded libraries the answers cannot differ, so the loader is asked once. Where the loader
// cannot tell of changes, every call asks it. A null answer sets the last error as the call
// it stands for did.
#pragma once

#include "platform/Win32.h"

// GetModuleHandleA (lpszName), for a name of a loaded library (not null).
HMODULE CachedModuleHandle(const char* lpszName);
// GetProcAddress (hModule, lpszName), for an export name (not an ordinal).
FARPROC CachedProcAddress(HMODULE hModule, const char* lpszName);
// GetProcAddress (GetModuleHandleA (lpszModule), lpszExport) as one look-up: what every log
// binding asks (lpszExport not empty). Null, with the last error of the call that failed, when
// either does.
FARPROC CachedExportOf(const char* lpszModule, const char* lpszExport);
