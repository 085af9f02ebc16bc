#include "framework/config/RootPathStore.h"

#include <string.h>

#include "framework/factory/Framework.h"
#include "framework/factory/IniName.h"
#include "runtime/IniChain.h"

namespace mosfact {
namespace {

enum { REG_TYPE_TEXT = 1 };

const char kRootSection[] = "mosri_rootpath";
const char kRootValue[] = "mosri_rootpath_data";

// A relative root is the registry file's folder followed by the root's pieces ("." pieces and
// empty ones left out), so "." is that folder itself. ".." pieces stay for the file system.
std::string RootBesideRegistry(const std::string& strIniPath, const std::string& strRoot) {
  char szFolder[MOSRI_INI_PATH_CHARS] = {0};
  DirectoryPart(strIniPath.c_str(), szFolder, sizeof szFolder);
  std::string strPath = szFolder;
  while (!strPath.empty() && (strPath.back() == '\\' || strPath.back() == '/')) strPath.pop_back();
  size_t nBegin = 0;
  while (nBegin <= strRoot.size()) {
    size_t nEnd = strRoot.find_first_of("\\/", nBegin);
    if (nEnd == std::string::npos) nEnd = strRoot.size();
    const std::string strPiece = strRoot.substr(nBegin, nEnd - nBegin);
    if (!strPiece.empty() && strPiece != ".") strPath += "\\" + strPiece;
    nBegin = nEnd + 1;
  }
  return strPath;
}

}  // namespace

int CRootPathStore::OpenKey(DWORD dwRoot, const char* lpszName, int, DWORD, DWORD* pKey) {
  if (dwRoot != MOSRI_REGISTRY_ROOT || !lpszName || !lpszName[0] || !pKey) return 0;
  if (!m_pRegistry->HasSection(lpszName)) {
    TheFramework().log.Trace(MOSRI_ID_ROOT_PATH, "OpenKey: no section \"%s\" in \"%s\".", lpszName,
                             m_pRegistry->Path().c_str());
    return 0;
  }
  m_openSections.emplace_back(lpszName);
  *pKey = static_cast<DWORD>(m_openSections.size());
  return 1;
}

int CRootPathStore::QueryValue(DWORD dwKey, const char* lpszName, int* pType, char* pBuffer, int* pSize) {
  if (dwKey == 0 || dwKey > m_openSections.size() || !lpszName || !pBuffer || !pSize || *pSize <= 0) {
    return 0;
  }
  const std::string& strSection = m_openSections[dwKey - 1];
  std::string strValue = m_pRegistry->Value(strSection, lpszName);
  if (strValue.empty()) return 0;
  if (SameIniName(strSection, kRootSection) && SameIniName(lpszName, kRootValue) &&
      !IsAbsolutePath(strValue.c_str())) {
    strValue = RootBesideRegistry(m_pRegistry->Path(), strValue);
  }
  const int nNeeded = static_cast<int>(strValue.size()) + 1;
  if (nNeeded > *pSize) {
    TheFramework().log.Error(MOSRI_ID_ROOT_PATH, "QueryValue: \"%s\" needs %d bytes, %d given.", lpszName,
                             nNeeded, *pSize);
    *pSize = nNeeded;
    return 0;
  }
  memcpy(pBuffer, strValue.c_str(), static_cast<size_t>(nNeeded));
  *pSize = nNeeded;
  if (pType) *pType = REG_TYPE_TEXT;
  return 1;
}

}  // namespace mosfact
