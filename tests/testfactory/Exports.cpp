// The two exports of the test factory's MosFact.dll.
#include "mosri/LibraryExports.h"
#include "testfactory/Control.h"
#include "testfactory/FactoryState.h"
#include "testfactory/FakeFactory.h"

MOSRI_EXPORT IComponent* CreateComponent(int nComponentId, unsigned int nCreatorId) {
  using namespace testfactory;
  // Recorded before the checks, so refused requests show in the journal too.
  Record("CreateComponent(%d,%u)", nComponentId, nCreatorId);
  // Only the factory is available here; other components come from its CreateInstance.
  if (nComponentId != MOSRI_ID_FACTORY || State().Settings.bFactoryExportNull) return nullptr;
  return &Factory();
}

MOSRI_EXPORT ITestFactoryControl* GetTestFactoryControl(void) { return &testfactory::TheControl(); }
