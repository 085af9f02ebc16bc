// The test factory: a real framework library for tests, built on both targets as
// bin/testfactory/MosFact.dll (soname "MosFact.dll" on Linux). Its export CreateComponent(361, 0)
// hands out the one factory object; the components it makes are recording fakes of the
// framework's services; its export GetTestFactoryControl hands out the control below, through
// which a test scripts results, reads the call journal and plays the event pump.
//
// Components made by CreateInstance:
//   361   the factory object itself (Release and ReleaseInstance never delete it);
//   1131  a TCP client: records every call, copies every Send, answers with the scripted
//         results; events come only from the Fire... drivers;
//   50    a timer: StartTicking arms it, StopTicking disarms it, Tick() drives it;
//   1046, 1054  identity ciphers: GetOutputSize = n (or the scripted size), Transform copies
//         (and zero-fills the rest of a larger output buffer);
//   991   the root-path store: OpenKey/QueryValue answer as scripted.
// Any other ID, or a refused one, gives null.
//
// The journal: one line per call, in call order, exactly as below (<id> decimal, <path> and
// texts as given or "(null)"):
//   CreateComponent(<id>,<creator>)        export
//   CreateInstance(<id>,<path>)            factory operations
//   ReleaseInstance(<id>)                  <id> of the component; "ReleaseInstance(unknown)"
//                                          for a pointer the factory did not make
//   RegisterLog(<name>,<id>)
//   RunEvents(<timeout>)
//   NotifyModuleCanUnload
//   Reserved4 / Reserved5 / ... / Reserved8 (the factory's unused operations)
//   SetAutoFree(<id>,<value>)   Release(<id>,<force>)   GetAutoFree(<id>)   Reserved1(<id>) ...
//   Advise(<id>,<user data>)    Unadvise(<id>)          on every component, the factory too
//   LoadServerList(<path>,<section>)   SetConfig(<first DWORD of the block>|(null))
//   SetOptionA(<v>)  SetOptionB(<v>)  SetOptionC(<max>,<length bytes>,<flags>)
//   Activate  Connect  Close  Reconnect  Send(<len>)  Reserved4(1131) ... Reserved7(1131)
//   StartTicking(<period>,<value>)  StopTicking
//   GetOutputSize(<id>,<n>,<key text>)  Transform(<id>,<n>,<capacity>,<key text>)
//   OpenKey(<root hex>,<name>,<options>,<access hex>)   e.g. OpenKey(0x3FFFFFF4,mosri_rootpath,1,0x3FFFFFF4)
//   QueryValue(<key>,<name>,<type>,<size>)
//   Reserved4(991) ... (the store's unused operations)
//
// Lifetimes: the control and the factory object live as long as the library stays loaded;
// keep it loaded while any component it made is in use. Fakes may be released in any order,
// also from inside the events they fire. Texts returned by the control stay valid until the
// next Reset or ClearCalls (journal lines) or the next Reset (sent packets).
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "mosri/Win32Types.h"

// The export that hands out the control: ITestFactoryControl* GetTestFactoryControl(void).
#define MOSRI_TEST_FACTORY_CONTROL_EXPORT "GetTestFactoryControl"

struct ITestFactoryControl {
  // Empties the journal and the sent packets, forgets the last notified module and sets every
  // knob back to its default. Live components stay alive, subscribed and ticking.
  virtual void Reset() = 0;

  // --- The journal ---
  virtual int CallCount() = 0;
  // Line nIndex (0 is the oldest), or null outside 0..CallCount()-1.
  virtual const char* Call(int nIndex) = 0;
  virtual void ClearCalls() = 0;

  // --- Knobs (defaults in brackets) ---
  // CreateInstance(nComponentId, ...) gives null while refused [none refused].
  virtual void RefuseComponent(int nComponentId, int bRefuse) = 0;
  // The export CreateComponent(361, ...) gives null [0: it gives the factory].
  virtual void SetFactoryExportNull(int bNull) = 0;
  // What ReleaseInstance answers for a component the factory made [1]; with 1 the component
  // is released (deleted), with 0 it is left alone.
  virtual void SetReleaseInstanceResult(int nResult) = 0;
  // Results of the TCP client's operations [1 each].
  virtual void SetLoadServerListResult(int nResult) = 0;
  virtual void SetConnectResult(int nResult) = 0;
  virtual void SetReconnectResult(int nResult) = 0;
  virtual void SetSendResult(int nResult) = 0;
  // The flag words RegisterLog hands out [0, 0].
  virtual void SetLogFlags(DWORD dwDebugFlags, DWORD dwFileFlags) = 0;
  // Creates (empties) the log file RegisterLog hands out as the LogTarget, with a critical
  // section when bWithLock; null hands out no target [none]. Returns 1, or 0 when the file
  // cannot be created (then no target). The LogTarget record stays at one address.
  virtual int SetLogFile(const char* lpszPath, int bWithLock) = 0;
  // Component 991: OpenKey's and QueryValue's results and the root path QueryValue copies
  // (cut to the buffer; a text that does not fit gives 0) [0, 0, ""].
  virtual void SetRegistry(int nOpenKeyResult, int nQueryValueResult, const char* lpszRootPath) = 0;
  // GetOutputSize of cipher 1046 or 1054 answers nSize whatever the input; -1 = identity [-1].
  virtual void SetCipherOutputSize(int nComponentId, int nSize) = 0;
  // Whether calls are journalled [1]; a benchmark turns it off, so that what it measures is
  // the caller and not the journal's formatting.
  virtual void SetJournal(int bOn) = 0;

  // --- What happened ---
  // Packets given to Send of any TCP client since Reset, in order.
  virtual int SentCount() = 0;
  virtual int SentLength(int nIndex) = 0;                  // -1 outside the range
  virtual const unsigned char* SentBytes(int nIndex) = 0;  // null outside the range
  // The handle given to the last NotifyModuleCanUnload, or null.
  virtual void* LastNotifiedModule() = 0;
  // Live components made by CreateInstance (the factory object not counted); 0 = every ID.
  virtual int LiveComponentCount(int nComponentId) = 0;
  // Sinks subscribed on the current TCP client (the live one made last), -1 when none is live.
  virtual int TcpSinkCount() = 0;

  // --- The event pump ---
  // Each calls the event on every sink subscribed on the current TCP client when the round
  // begins and still subscribed when its turn comes (sinks added during the round are not
  // called; the round ends when the client is released). Returns the number of sinks called,
  // -1 when no TCP client is live. FireReceive hands the sinks a copy of exactly nLen bytes.
  virtual int FireConnectSuccess() = 0;
  virtual int FireClose(DWORD dwReason) = 0;
  virtual int FireError(DWORD dwError) = 0;
  virtual int FireReceive(const unsigned char* pData, int nLen) = 0;
  // Calls OnTimer(value given to StartTicking) on every live timer that is started and not
  // stopped (timers started during the round are not called). Returns the number of ticks.
  virtual int Tick() = 0;
};

typedef ITestFactoryControl* (*PFN_GetTestFactoryControl)(void);

// The journal as strings; with prefixes, only the lines that begin with one of them.
inline std::vector<std::string> TestFactoryJournal(ITestFactoryControl* pControl,
                                                   std::initializer_list<const char*> prefixes = {}) {
  std::vector<std::string> lines;
  for (int i = 0; i < pControl->CallCount(); ++i) {
    std::string strLine = pControl->Call(i);
    bool bWanted = prefixes.size() == 0;
    for (const char* lpszPrefix : prefixes) bWanted = bWanted || strLine.rfind(lpszPrefix, 0) == 0;
    if (bWanted) lines.push_back(strLine);
  }
  return lines;
}
