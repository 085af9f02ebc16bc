// Changes to a file and the way to it, made between two looks at the file, for the tests of
// what notices them (the file stamps, the registry snapshot and the log settings it holds).
// The file is "conf\Mosri.ini" in a temporary folder; each change names the log level of
// component 1250 it leaves in force, with "DebugLevels=2" before it.
#pragma once

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace mosri_test {

struct FileChange {
  const char* lpszName;
  void (*pfnPrepare)(const TempDir& dir);  // the state before
  void (*pfnChange)(const TempDir& dir);
  unsigned uBefore;  // DebugLevels in force before and after (1 without a file)
  unsigned uAfter;
  bool bOfInterest;  // false: nothing on the way to the file changed
};

// The file every change is about.
std::string ChangedFile(const TempDir& dir);
// Those the target can make (symbolic and hard links only on Linux).
const std::vector<FileChange>& FileChanges();

}  // namespace mosri_test
