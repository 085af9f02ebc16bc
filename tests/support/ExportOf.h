// A library's export as the function type it has (null when the library lacks it). The cast
// goes through void (*)(void), which every function pointer type converts to without a warning.
#pragma once

#include "platform/Win32.h"

namespace mosri_test {

template <class PFN>
PFN ExportOf(HMODULE hLibrary, const char* lpszName) {
  return reinterpret_cast<PFN>(reinterpret_cast<void (*)(void)>(GetProcAddress(hLibrary, lpszName)));
}

}  // namespace mosri_test
