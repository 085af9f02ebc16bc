// The framework of the process: one of each, made on first use and kept for the life of the
// process. Never destroyed: components a host never released, name look-ups still finishing
// and the handles given out to other libraries must stay valid during process exit.
#pragma once

#include <mutex>
#include <string>

#include "framework/crypto/DerivedKeys.h"
#include "framework/crypto/NonceTable.h"
#include "framework/factory/ComponentRegistry.h"
#include "framework/factory/Factory.h"
#include "framework/factory/LibraryTable.h"
#include "framework/log/LogFacility.h"
#include "framework/net/EventPump.h"
#include "platform/Win32.h"

namespace mosfact {

// GetTickCount, as a function of the C calling convention.
DWORD SystemTicks();

struct Framework {
  ComponentRegistry registry{&SystemTicks};
  LogFacility log{registry};
  EventPump pump;
  LibraryTable libraries;
  NonceTable nonces{&SystemTicks};  // of the requests the ciphers sealed
  DerivedKeys keys;                 // of the key texts the ciphers were given
  CFactory factory;
};

Framework& TheFramework();
// This library's own module handle (what SetFactoryHandle is given).
HMODULE OwnModule();

}  // namespace mosfact
