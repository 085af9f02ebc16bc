// Section and key names of the component registry as the INI functions compare them: the
// letters A to Z without regard to case, and no others (as Wine). Names are in the ANSI code
// page and compared as UTF-16, so a byte of a double-byte character is never taken for a letter.
#pragma once

#include <string>

#include "platform/Win32.h"

namespace mosfact {

typedef std::basic_string<WCHAR> TFoldedName;

// The name in the form two names share when the INI functions take them for one.
TFoldedName FoldedIniName(const std::string& strName);
// The name without the blanks around it, which a value's look-up drops from the names it is
// given (the list of a section's keys does not).
std::string TrimmedIniName(const std::string& strName);
inline bool SameIniName(const std::string& strA, const std::string& strB) {
  return FoldedIniName(strA) == FoldedIniName(strB);
}

}  // namespace mosfact
