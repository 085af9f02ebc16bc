// Component 361: the one factory object of the library. It makes the fakes, journals every
// operation and is never deleted (Release and ReleaseInstance leave it alone).
#pragma once

#include "mosri/Factory.h"
#include "testfactory/TFake.h"

namespace testfactory {

class FakeFactory : public TFake<ComponentFactory> {
 public:
  FakeFactory() : TFake<ComponentFactory>(MOSRI_ID_FACTORY) { m_bPermanent = true; }

  IComponent* CreateInstance(int nComponentId, const char* lpszPath) override;
  int RegisterLog(const char* lpszName, int nComponentId, DWORD* pDebugFlags, DWORD* pFileFlags,
                  LogTarget** ppTarget) override;
  int RunEvents(int nTimeoutMs) override;
  int Reserved4() override;
  int Reserved5() override;
  int NotifyModuleCanUnload(HMODULE hModule) override;
  int Reserved6() override;
  int Reserved7() override;
  int Reserved8() override;
  int ReleaseInstance(IComponent* pComponent) override;
};

// The library's factory object.
FakeFactory& Factory();

}  // namespace testfactory
