#include "framework/factory/RegistrySnapshot.h"

#include <vector>

#include "runtime/IniChain.h"

namespace mosfact {
namespace {

enum {
  VALUE_CHARS = 4096,
  FIRST_LIST_BYTES = 4096,
  MAX_LIST_BYTES = 1 << 20,  // far beyond any registry; a longer list is taken as it was cut
};

// The names GetPrivateProfileStringA lists for a null key: of the sections for a null
// section, else of the section's keys that have a value; in the file's order.
std::vector<std::string> ListedNames(const char* lpszSection, const std::string& strFile) {
  std::vector<char> list;
  DWORD nLength = 0;
  for (size_t nSize = FIRST_LIST_BYTES;; nSize *= 2) {
    list.assign(nSize, '\0');
    nLength = GetPrivateProfileStringA(lpszSection, nullptr, "", list.data(), static_cast<DWORD>(nSize),
                                       strFile.c_str());
    // A list that does not fit comes back cut, its length nSize - 2.
    if (nLength + 2 < nSize || nSize >= MAX_LIST_BYTES) break;
  }
  std::vector<std::string> names;
  for (size_t nAt = 0; nAt < nLength && list[nAt] != '\0';) {
    names.emplace_back(list.data() + nAt);
    nAt += names.back().size() + 1;
  }
  return names;
}

std::string ReadValue(const std::string& strFile, const std::string& strSection, const std::string& strKey) {
  std::vector<char> value(VALUE_CHARS, '\0');
  GetPrivateProfileStringA(strSection.c_str(), strKey.c_str(), "", value.data(),
                           static_cast<DWORD>(value.size()), strFile.c_str());
  value.back() = '\0';
  return value.data();
}

}  // namespace

void RegistrySnapshot::StampBeforeReading(void* pSnapshot, const char* lpszFile) {
  static_cast<RegistrySnapshot*>(pSnapshot)->m_files.push_back({lpszFile, MosriFileStamp(lpszFile)});
}

std::shared_ptr<const RegistrySnapshot> RegistrySnapshot::Read(const std::string& strStart) {
  auto pSnapshot = std::make_shared<RegistrySnapshot>();
  char szIni[MOSRI_INI_PATH_CHARS] = {0};
  pSnapshot->m_bChainTooLong = !FindIniFile(strStart.c_str(), szIni, sizeof szIni, LOCATOR_FIRST,
                                            &StampBeforeReading, pSnapshot.get());
  pSnapshot->m_strPath = szIni;
  if (szIni[0]) {
    // A relative Redirect names a file the chain does not read itself.
    if (pSnapshot->m_files.empty() || pSnapshot->m_files.back().strPath != pSnapshot->m_strPath) {
      StampBeforeReading(pSnapshot.get(), szIni);
    }
    pSnapshot->m_lpszNotAFile = MosriNotAFile(szIni);
    if (!pSnapshot->m_lpszNotAFile) pSnapshot->ReadSections();
  }
  return pSnapshot;
}

void RegistrySnapshot::ReadSections() {
  for (const std::string& strSection : ListedNames(nullptr, m_strPath)) {
    auto inserted = m_sections.emplace(FoldedIniName(strSection), Section());
    if (!inserted.second) continue;  // the INI functions read the first section of a name only
    Section& section = inserted.first->second;
    for (const std::string& strKey : ListedNames(strSection.c_str(), m_strPath)) {
      section.values.emplace(FoldedIniName(strKey), ReadValue(m_strPath, strSection, strKey));
    }
    auto dll = section.values.find(FoldedIniName("DLL"));
    if (dll != section.values.end() && !dll->second.empty()) {
      char szLibrary[MOSRI_INI_PATH_CHARS] = {0};
      FindLibraryPath(m_strPath.c_str(), strSection.c_str(), szLibrary, sizeof szLibrary);
      section.strLibrary = szLibrary;
    }
  }
}

std::string RegistrySnapshot::StartFile() const {
  return m_files.empty() ? std::string() : m_files.front().strPath;
}

bool RegistrySnapshot::Changed() const {
  for (const ChainFile& file : m_files) {
    if (!MosriSameFileStamp(MosriFileStamp(file.strPath.c_str()), file.stamp)) return true;
  }
  return false;
}

const RegistrySnapshot::Section* RegistrySnapshot::Find(const std::string& strSection) const {
  auto it = m_sections.find(FoldedIniName(strSection));
  return it == m_sections.end() ? nullptr : &it->second;
}

std::string RegistrySnapshot::Value(const std::string& strSection, const std::string& strKey) const {
  const Section* pSection = Find(TrimmedIniName(strSection));
  if (!pSection) return std::string();
  auto it = pSection->values.find(FoldedIniName(TrimmedIniName(strKey)));
  return it == pSection->values.end() ? std::string() : it->second;
}

bool RegistrySnapshot::HasSection(const std::string& strSection) const {
  const Section* pSection = Find(strSection);
  return pSection && !pSection->values.empty();
}

std::string RegistrySnapshot::LibraryOf(int nComponentId) const {
  const Section* pSection = Find(std::to_string(nComponentId));
  return pSection ? pSection->strLibrary : std::string();
}

}  // namespace mosfact
