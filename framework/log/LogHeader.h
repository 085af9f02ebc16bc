// The text of the line the log facility writes first into the file it opens, which tells a
// reader of the file who wrote what follows:
//
//   Log opened on 2024-05-01 (UTC+08:00) by Game.exe: MosFact.dll 1.0.0, AuthAccount.dll 1.0.0
//   (D:\Game\AuthAccount.dll).
//
// AuthAccount.dll is the library the registry names for component 1250, whose version is read
// from the file, loaded or not: "AuthAccount.dll 1.0.0 (<path>)", "AuthAccount.dll without a
// version (<path>)", "AuthAccount.dll missing (<path>)" or "AuthAccount.dll not in the registry".
#pragma once

#include <time.h>

#include <string>

#include "framework/factory/RegistrySnapshot.h"

namespace mosfact {

std::string LogHeaderText(time_t now, const RegistrySnapshot& registry);

}  // namespace mosfact
