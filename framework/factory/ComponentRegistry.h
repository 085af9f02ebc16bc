// The component registry: an INI file (by default "Mosri.ini" beside the executable, then its
// "Redirect" chain) that names the library of each component ID and holds the framework's
// settings. Follows the same chain and rules as the module (runtime/IniChain.h).
#pragma once

#include <string>

#include "platform/Win32.h"

namespace mosfact {

// The registry file a chain ends at, with what was found of it.
struct RegistryFile {
  std::string strPath;                 // empty when the chain ends in no usable path
  const char* lpszNotAFile = nullptr;  // MosriNotAFile of the path: null for a file or nothing
  MOSRI_FILE_STAMP stamp{};            // of the path, taken before it was read
};

// Whether a chain that ends in no usable path (a Redirect chain too long) is followed again,
// and its error written again, while none of its files changed.
enum EChainFailure {
  CHAIN_FAILURE_EVERY_CALL,      // what CreateInstance reports
  CHAIN_FAILURE_WHEN_CHANGED,    // a look that reports nothing new
};

// The registry file reached from a start path (null or empty: the path given to
// SetDefaultRegistry, else "Mosri.ini" beside the executable). A chain that was followed
// before is followed again only when one of the files it read, or the file it ended at, has
// another stamp now (a file that was missing included): one stamp per file instead of reading
// them.
RegistryFile ResolveRegistry(const char* lpszStart,
                             EChainFailure eFailure = CHAIN_FAILURE_EVERY_CALL);
// The start path used when CreateInstance names none (the export SetDLLRegistry); null, empty
// or 260 characters and longer clear it.
void SetDefaultRegistry(const char* lpszPath);
// Counts the changes of the start path SetDefaultRegistry makes (every call), so that what was
// read from the registry it named is read again.
unsigned long SettingsGeneration();
// The library of a component ID: key "DLL" of section "<id>", with "NotUseDefaultDllPath" and
// "[DefaultValue] DllPath"; empty when the section names no library.
std::string LibraryPathOf(const std::string& strIniPath, int nComponentId);
// A value of at most 4095 characters; empty when the file, section or key is missing.
std::string ReadSetting(const std::string& strIniPath, const char* lpszSection,
                        const std::string& strKey);
// True when the section exists and holds at least one key.
bool HasSection(const std::string& strIniPath, const char* lpszSection);

}  // namespace mosfact
