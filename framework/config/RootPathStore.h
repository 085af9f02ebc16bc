// The registry-like store (component 991) over the component registry it was created with, as
// the registry's snapshot held then (it shares the snapshot and keeps it for its life):
// OpenKey(MOSRI_REGISTRY_ROOT, section) opens a section of the registry file, QueryValue reads
// one of its keys. The framework's root path is key "mosri_rootpath_data" of section
// "mosri_rootpath"; a relative root is handed out joined to the registry file's folder, so
// callers always get an absolute root and a registry moves together with what it names.
// Keys need no closing; they end with the component.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/factory/RegistrySnapshot.h"
#include "framework/factory/ServiceComponent.h"
#include "mosri/Registry.h"

namespace mosfact {

class CRootPathStore : public TServiceComponent<IRegistry> {
 public:
  explicit CRootPathStore(std::shared_ptr<const RegistrySnapshot> pRegistry)
      : TServiceComponent<IRegistry>(MOSRI_ID_ROOT_PATH), m_pRegistry(std::move(pRegistry)) {}

  int Reserved4() override { return 0; }
  int Reserved5() override { return 0; }
  int Reserved6() override { return 0; }
  int OpenKey(DWORD dwRoot, const char* lpszName, int nOptions, DWORD dwAccess, DWORD* pKey) override;
  int Reserved7() override { return 0; }
  int Reserved8() override { return 0; }
  int QueryValue(DWORD dwKey, const char* lpszName, int* pType, char* pBuffer, int* pSize) override;

 private:
  std::shared_ptr<const RegistrySnapshot> m_pRegistry;
  std::vector<std::string> m_openSections;  // key handle k is section k - 1
};

}  // namespace mosfact
