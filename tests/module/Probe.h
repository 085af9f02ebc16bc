// The component of ModuleProbe.dll, as a host sees it across the library boundary.
#pragma once

#include "mosri/Component.h"

namespace moduletest {

// Component IDs of the probe library's creator table, in registration order: 4001 twice
// (the second creator is never used), then 4003, whose creator builds nothing. Registrations
// with ID 0 or without a creator are made too, and ignored.
enum {
  kProbeId = 4001,
  kProbeNullId = 4003,
  kProbeIdCount = 3,
};

struct IProbeEvents {
  virtual int GetVersion() = 0;
  // Fired by Poke with its value.
  virtual void OnPoke(DWORD dwValue) = 0;
  // Fired by the shutdown operation with the component's creator-table ID.
  virtual void OnShutdown(DWORD dwComponentId) = 0;
};

struct IProbe : IComponent, IEventSource {
  // A guarded operation: fires OnPoke(dwValue) to every sink, then returns dwValue + 1.
  virtual DWORD Poke(DWORD dwValue) = 0;
  // 1 when the first creator of 4001 built the component.
  virtual int FromFirstCreator() = 0;
  // The component base's GetDLLRegistry.
  virtual void Registry(const char* lpszPath, char* lpszOut, int nOutSize) = 0;
};

}  // namespace moduletest
