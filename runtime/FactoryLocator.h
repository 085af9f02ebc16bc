// Finding and loading the framework's factory library (MosFact.dll).
#pragma once

#include "platform/Win32.h"
#include "runtime/IniChain.h"

// The factory library's module handle, or null. LOCATOR_FIRST takes the factory handle given to
// SetFactoryHandle when there is one, else follows the INI chain from lpszStart (null or empty:
// the module's registry path; that empty too: "Mosri.ini" beside the executable).
// LOCATOR_SECOND takes a library already loaded as "MosFact.dll", else follows the chain from
// "Mosri.ini" beside the executable; lpszStart is not used. The library is never unloaded.
HMODULE LoadFactoryLibrary(int nLocator, const char* lpszStart);
