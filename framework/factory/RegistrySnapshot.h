// What the component registry held when it was read: the files of its Redirect chain (the
// chain and rules of runtime/IniChain.h, as the module follows them) with their stamps, and
// every section of the file the chain ends at, each value as GetPrivateProfileStringA gave it
// (keys before the first section left out: nothing reads them). Never changed once read:
// readers on any thread share one through a shared_ptr<const RegistrySnapshot> and hold it as
// long as they like; ComponentRegistry.h says when the registry is read again.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/factory/IniName.h"
#include "platform/Win32.h"

namespace mosfact {

class RegistrySnapshot {
 public:
  // Follows the chain from strStart (empty: "Mosri.ini" beside the executable) and reads the
  // file it ends at. A chain too long writes its debugger-output line (ReportLongChain).
  static std::shared_ptr<const RegistrySnapshot> Read(const std::string& strStart);

  // The file the chain ends at; empty when the chain ends in no usable path.
  const std::string& Path() const { return m_strPath; }
  // MosriNotAFile of Path(): null for a file or nothing there. Nothing of such a path is read.
  const char* NotAFile() const { return m_lpszNotAFile; }
  // The chain was longer than MOSRI_MAX_REDIRECT_FILES files: Path() is empty.
  bool ChainTooLong() const { return m_bChainTooLong; }
  // The chain's start file, as the line of a chain too long names it.
  std::string StartFile() const;
  // True when one of the files the chain read, or the file it ended at, has another stamp now
  // (a file that was missing included): one stamp per file.
  bool Changed() const;

  // A value of at most 4095 characters; empty when the section or key is missing. Names are
  // compared as the INI functions compare them (IniName.h), without the blanks around them.
  std::string Value(const std::string& strSection, const std::string& strKey) const;
  // True when a section of that very name (blanks count) holds at least one key with a value,
  // as the INI functions list its keys.
  bool HasSection(const std::string& strSection) const;
  // The library of a component ID: key "DLL" of section "<id>", with "NotUseDefaultDllPath"
  // and "[DefaultValue] DllPath"; empty when the section names no library.
  std::string LibraryOf(int nComponentId) const;

 private:
  struct ChainFile {
    std::string strPath;
    MOSRI_FILE_STAMP stamp;  // taken before the file was read
  };
  struct Section {
    std::map<TFoldedName, std::string> values;  // by folded key name, the first of a name
    std::string strLibrary;                     // FindLibraryPath's, when key "DLL" has a value
  };

  static void StampBeforeReading(void* pSnapshot, const char* lpszFile);
  void ReadSections();
  const Section* Find(const std::string& strSection) const;

  std::vector<ChainFile> m_files;  // in the order read, the start file first, the end last
  std::string m_strPath;
  const char* m_lpszNotAFile = nullptr;
  bool m_bChainTooLong = false;
  std::map<TFoldedName, Section> m_sections;  // by folded section name, the first of a name
};

}  // namespace mosfact
