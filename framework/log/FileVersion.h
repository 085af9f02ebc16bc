// The version a library file carries, read from the file without loading it: on Windows its
// version resource (the fixed file version), on Linux the ELF note the build gives it in place
// of one (cmake/VersionNote.c: name "Mosri", type 1, four 32-bit numbers).
#pragma once

#include <string>

namespace mosfact {

struct FileVersion {
  unsigned nMajor = 0;
  unsigned nMinor = 0;
  unsigned nPatch = 0;
  unsigned nBuild = 0;
};

// False when the file cannot be read or carries no version.
bool ReadFileVersion(const std::string& strPath, FileVersion* pVersion);
// "1.0.0"; the fourth number only when it is not 0 ("1.0.0.7").
std::string VersionText(const FileVersion& version);

}  // namespace mosfact
