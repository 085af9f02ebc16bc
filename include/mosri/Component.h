// The framework's component interface and event subscription, the base of every component.
//
// Binary boundary: interfaces are abstract classes whose operations stand in this slot order;
// every component interface derives from IComponent and then IEventSource. No interface has
// a virtual destructor: each has a protected one, which takes no slot and keeps `delete`
// through an interface pointer from compiling (Release ends a component; a sink belongs to
// its host). Nothing throws across an interface.
#pragma once

#include "mosri/Win32Types.h"

// Component IDs of the framework and of this module.
enum MosriComponentId {
  MOSRI_ID_FACTORY = 361,          // ComponentFactory, and the INI section that locates its library
  MOSRI_ID_TCP_CLIENT = 1131,      // ITcpClient
  MOSRI_ID_TIMER = 50,             // ITimer
  MOSRI_ID_REQUEST_CIPHER = 1046,  // ICipher that seals request bodies
  MOSRI_ID_REPLY_CIPHER = 1054,    // ICipher that opens reply bodies
  MOSRI_ID_ROOT_PATH = 991,        // IRegistry holding the framework's root path
  MOSRI_ID_AUTH_ACCOUNT = 1250,    // IAuthAccount (AuthAccount.dll)
};

struct IComponent {
  virtual int GetComponentID() = 0;
  virtual int GetVersion() = 0;  // 1
  // Shuts the component down and deletes it, at once or when its outermost running
  // operation returns. Never delete a component any other way.
  virtual void Release(int nForce) = 0;
  virtual int GetAutoFree() = 0;
  // A non-zero flag lets the owning module's MosriDllFreeMap release the component.
  virtual void SetAutoFree(int nValue) = 0;
  virtual void Reserved1() = 0;
  virtual void Reserved2() = 0;
  virtual void Reserved3() = 0;

 protected:
  ~IComponent() = default;
};

// Second base of every component interface. pSink is a pointer to the component's sink
// interface (convert your object to that interface pointer before passing it). Subscribing
// takes no reference: unsubscribe a sink before it is destroyed.
struct IEventSource {
  virtual void Advise(void* pSink, DWORD dwUserData) = 0;
  // Returns the number of subscriptions removed, 0 or 1.
  virtual DWORD Unadvise(void* pSink) = 0;

 protected:
  ~IEventSource() = default;
};
