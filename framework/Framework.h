// The framework of the process: one of each, made on first use and kept for the life of the
// process. Never destroyed: components a host never released, name look-ups still finishing
// and the handles given out to other libraries must stay valid during process exit.
#pragma once

#include <mutex>
#include <string>

#include "framework/EventPump.h"
#include "framework/LibraryTable.h"
#include "framework/LogFacility.h"
#include "platform/Win32.h"

namespace mosfact {

class CFactory;

struct Framework {
  LogFacility log;
  EventPump pump;
  LibraryTable libraries;
  CFactory* pFactory;
};

Framework& TheFramework();
// This library's own module handle (what SetFactoryHandle is given).
HMODULE OwnModule();

}  // namespace mosfact
