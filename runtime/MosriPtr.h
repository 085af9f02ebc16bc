// Component pointers: scope-bound access to components of the framework factory.
//
// CONTRACT (the names below are used by wire/, protocol/ and authaccount/; keep them):
//   TRequestCipherPtr cipher;   // component 1046, found through the second locator variant
//   TReplyCipherPtr cipher;     // component 1054, likewise
//   if (cipher.pComponent) cipher.pComponent->GetOutputSize(...);
//   The destructor gives the component back (ReleaseInstance, or Release(0) when declined).
//   int CreateSubComponentRaw(IComponent** ppField, int nComponentId, const char* lpszPath);
//   ComponentFactory* FindLoadedFactory();
#pragma once

#include "mosri/Cipher.h"
#include "mosri/Factory.h"
#include "mosri/Registry.h"
#include "mosri/TcpClient.h"
#include "mosri/Timer.h"
