// The framework's registry-like store (component 991) that holds the root path.
#pragma once

#include "mosri/Component.h"

enum : DWORD { MOSRI_REGISTRY_ROOT = 0x3FFFFFF4 };

struct IRegistry : IComponent, IEventSource {
  virtual int Reserved4() = 0;
  virtual int Reserved5() = 0;
  virtual int Reserved6() = 0;
  // Non-zero when the key exists (root MOSRI_REGISTRY_ROOT; the framework's store holds the
  // sections of its component registry); *pKey receives its handle, valid while the component
  // lives.
  virtual int OpenKey(DWORD dwRoot, const char* lpszName, int nOptions, DWORD dwAccess, DWORD* pKey) = 0;
  virtual int Reserved7() = 0;
  virtual int Reserved8() = 0;
  // Copies the value as a NUL-terminated text into pBuffer (*pSize bytes) and sets *pSize to
  // the bytes stored, terminator included; non-zero on success. When it does not fit, returns
  // 0 with the size needed in *pSize and pBuffer unchanged.
  virtual int QueryValue(DWORD dwKey, const char* lpszName, int* pType, char* pBuffer, int* pSize) = 0;

 protected:
  ~IRegistry() = default;
};
