// Component 991: the root-path store. OpenKey and QueryValue answer the scripted results;
// QueryValue copies the scripted root path, cut to the buffer, and answers 0 when it was cut.
#pragma once

#include "mosri/Registry.h"
#include "testfactory/TFake.h"

namespace testfactory {

class FakeRootPathStore : public TFake<IRegistry> {
 public:
  // The key value a successful OpenKey hands out.
  enum : DWORD { kKey = 1 };

  FakeRootPathStore() : TFake<IRegistry>(MOSRI_ID_ROOT_PATH) {}

  int Reserved4() override;
  int Reserved5() override;
  int Reserved6() override;
  int OpenKey(DWORD dwRoot, const char* lpszName, int nOptions, DWORD dwAccess, DWORD* pKey) override;
  int Reserved7() override;
  int Reserved8() override;
  int QueryValue(DWORD dwKey, const char* lpszName, int* pType, char* pBuffer, int* pSize) override;
};

}  // namespace testfactory
