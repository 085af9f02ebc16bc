// The export of MosFact.dll: CreateComponent(361, 0) hands out the process's factory.
#include "framework/Factory.h"
#include "framework/Framework.h"
#include "mosri/Exports.h"

MOSRI_EXPORT IComponent* CreateComponent(int nComponentId, unsigned int nCreatorId) {
  (void)nCreatorId;
  if (nComponentId != MOSRI_ID_FACTORY) return nullptr;
  try {
    return mosfact::TheFramework().pFactory;
  } catch (...) {
    return nullptr;  // out of memory while making the framework
  }
}
