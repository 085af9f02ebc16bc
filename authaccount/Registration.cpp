// The module's one component: CAuthAccount under component ID 1250.
#include "authaccount/AuthAccount.h"
#include "module/ModuleHost.h"

namespace {
TCreatorRegistration g_AuthAccountCreator(MOSRI_ID_AUTH_ACCOUNT, &CAuthAccount::Create);
}
