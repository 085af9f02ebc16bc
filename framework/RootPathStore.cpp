#include "framework/RootPathStore.h"

#include <string.h>

#include "framework/ComponentRegistry.h"
#include "framework/Framework.h"

namespace mosfact {
namespace {

enum { REG_TYPE_TEXT = 1 };

}  // namespace

int CRootPathStore::OpenKey(DWORD dwRoot, const char* lpszName, int, DWORD, DWORD* pKey) {
  if (dwRoot != MOSRI_REGISTRY_ROOT || !lpszName || !lpszName[0] || !pKey) return 0;
  if (!HasSection(m_strIniPath, lpszName)) {
    TheFramework().log.Trace(MOSRI_ID_ROOT_PATH, "OpenKey: no section \"%s\" in \"%s\".", lpszName,
                             m_strIniPath.c_str());
    return 0;
  }
  // The handle is the new size, so the first is 1 and 0 never names a section. Opening a section
  // twice gives two handles.
  m_openSections.push_back(lpszName);
  *pKey = static_cast<DWORD>(m_openSections.size());
  return 1;
}

int CRootPathStore::QueryValue(DWORD dwKey, const char* lpszName, int* pType, char* pBuffer,
                               int* pSize) {
  if (dwKey == 0 || dwKey > m_openSections.size() || !lpszName || !pBuffer || !pSize ||
      *pSize <= 0) {
    return 0;
  }
  const std::string strValue = ReadSetting(m_strIniPath, m_openSections[dwKey - 1].c_str(), lpszName);
  if (strValue.empty()) return 0;
  const int nNeeded = static_cast<int>(strValue.size()) + 1;
  if (nNeeded > *pSize) {
    TheFramework().log.Error(MOSRI_ID_ROOT_PATH, "QueryValue: \"%s\" needs %d bytes, %d given.",
                             lpszName, nNeeded, *pSize);
    *pSize = nNeeded;
    return 0;
  }
  memcpy(pBuffer, strValue.c_str(), static_cast<size_t>(nNeeded));
  *pSize = nNeeded;
  if (pType) *pType = REG_TYPE_TEXT;
  return 1;
}

}  // namespace mosfact
