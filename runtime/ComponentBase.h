// TComponentBase: the IComponent side of every component of the module: identity, lifetime
// and the auto-free flag.
//
// Lifetime: nobody deletes a component directly. Release runs the shutdown operation
// (Uninitialize) once, then deletes the object, at once or, while guarded operations
// (TCallGuard) run, when the outermost one returns; the object's ComponentMap entry goes
// with it. With the module's dll-safe flag at 0, Release does nothing at all.
//
// Sub-components the component owns live in pointer fields of its own; CreateSubComponent
// fills such a field from the framework factory and ReleaseSubComponent gives it back.
#pragma once

#include "base/BoundedString.h"
#include "module/ModuleHost.h"
#include "mosri/Component.h"
#include "platform/Win32.h"
#include "runtime/CallGuard.h"
#include "runtime/MosriPtr.h"

template <class I, int ID>
class TComponentBase : public I {
 public:
  TComponentBase(const TComponentBase&) = delete;
  TComponentBase& operator=(const TComponentBase&) = delete;

  // IComponent
  int GetComponentID() override { return ID; }
  int GetVersion() override { return 1; }
  // nForce changes nothing for the components of this module.
  void Release(int nForce) override;
  int GetAutoFree() override { return bAutoFree; }
  void SetAutoFree(int nValue) override { bAutoFree = nValue; }
  void Reserved1() override {}
  void Reserved2() override {}
  void Reserved3() override {}

  // The shutdown operation, run once by the first Release that takes effect, unguarded.
  virtual void Uninitialize() = 0;
  // Copies lpszPath, or the module's registry path when lpszPath is null or empty, into
  // lpszOut. A text that does not fit leaves lpszOut unchanged.
  virtual void GetDLLRegistry(const char* lpszPath, char* lpszOut, int nOutSize);

  // Fills *ppField with a new component of the framework factory (a null or empty path means
  // the module's registry path) and returns 1; 0 leaves the field unchanged. Release what the
  // field holds first.
  template <class T>
  static int CreateSubComponent(T** ppField, int nComponentId, const char* lpszPath);
  // Releases the component in *ppField (Release with 0) and empties the field: 1; 0 when
  // there is no field or it holds nothing.
  template <class T>
  static int ReleaseSubComponent(T** ppField);

 protected:
  TComponentBase() = default;
  // Reaching it while alive or while an operation runs means the object was deleted other
  // than through Release: a debug trap.
  virtual ~TComponentBase();

  int bAlive = 1;      // 0 from the shutdown step of Release on; never 1 again
  int nCallDepth = 0;  // guarded operations of this object running now, nesting included
  int bAutoFree = 0;   // MosriDllFreeMap releases the component when set

 private:
  friend class TCallGuard;

  // Set while Release runs the shutdown operation or the destructors, so that a Release
  // reached from inside them (an event handler of the host, the close of a guard) neither
  // shuts down again nor deletes the object under them.
  int bInRelease = 0;
};

template <class I, int ID>
void TComponentBase<I, ID>::Release(int) {
  if (!GetDllSafe() || bInRelease) return;
  if (bAlive) {
    bInRelease = 1;
    Uninitialize();
    bInRelease = 0;
    bAlive = 0;
  }
  if (nCallDepth > 0) return;  // the outermost guard's close comes back here
  const int bNotify = GetComponentID() != MOSRI_ID_FACTORY;
  IComponent* const pAddress = this;  // only a key once the object is gone
  bInRelease = 1;
  // The deletion and the removal of the entry share one hold of the lock: the freed address
  // may go to another thread's new component at once, and the entry erased here must not be
  // the one that thread lists for it.
  TModuleLockScope lock;
  delete this;
  RemoveLiveComponent(pAddress, bNotify);
}

template <class I, int ID>
void TComponentBase<I, ID>::GetDLLRegistry(const char* lpszPath, char* lpszOut, int nOutSize) {
  if (!lpszOut || nOutSize <= 0) return;
  if (lpszPath && *lpszPath) {
    BoundedCopy(lpszOut, nOutSize, lpszPath);
    return;
  }
  char szRegistry[MOSRI_PATH_CHARS] = {0};
  CopyRegistryPath(szRegistry, sizeof szRegistry);
  BoundedCopy(lpszOut, nOutSize, szRegistry);
}

template <class I, int ID>
template <class T>
int TComponentBase<I, ID>::CreateSubComponent(T** ppField, int nComponentId, const char* lpszPath) {
  return ::CreateSubComponent(ppField, nComponentId, lpszPath);
}

template <class I, int ID>
template <class T>
int TComponentBase<I, ID>::ReleaseSubComponent(T** ppField) {
  if (!ppField || !*ppField) return 0;
  // The field is emptied first: the release may call back into the owner.
  T* pComponent = *ppField;
  *ppField = nullptr;
  pComponent->Release(0);
  return 1;
}

template <class I, int ID>
TComponentBase<I, ID>::~TComponentBase() {
  if (bAlive || nCallDepth) DebugBreak();
}
