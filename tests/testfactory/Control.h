// The control a test reaches through the export GetTestFactoryControl: it scripts the knobs,
// reads the journal and what was sent, and plays the event pump.
#pragma once

#include "testfactory/TestFactory.h"

namespace testfactory {

// Has no data members of its own: its methods work on the one FactoryState, so whatever they
// change is seen by the fakes at once.
class Control : public ITestFactoryControl {
 public:
  void Reset() override;

  int CallCount() override;
  const char* Call(int nIndex) override;
  void ClearCalls() override;

  void RefuseComponent(int nComponentId, int bRefuse) override;
  void SetFactoryExportNull(int bNull) override;
  void SetReleaseInstanceResult(int nResult) override;
  void SetLoadServerListResult(int nResult) override;
  void SetConnectResult(int nResult) override;
  void SetReconnectResult(int nResult) override;
  void SetSendResult(int nResult) override;
  void SetLogFlags(DWORD dwDebugFlags, DWORD dwFileFlags) override;
  // Returns 1 on success and 0 when the file cannot be opened; a null path closes the log and also
  // returns 1.
  int SetLogFile(const char* lpszPath, int bWithLock) override;
  void SetRegistry(int nOpenKeyResult, int nQueryValueResult, const char* lpszRootPath) override;
  void SetCipherOutputSize(int nComponentId, int nSize) override;
  void SetJournal(int bOn) override;

  int SentCount() override;
  // Returns -1 for a bad index, so an empty packet, with length 0, stays distinguishable.
  int SentLength(int nIndex) override;
  const unsigned char* SentBytes(int nIndex) override;
  void* LastNotifiedModule() override;
  int LiveComponentCount(int nComponentId) override;
  int TcpSinkCount() override;

  int FireConnectSuccess() override;
  int FireClose(DWORD dwReason) override;
  int FireError(DWORD dwError) override;
  int FireReceive(const unsigned char* pData, int nLen) override;
  // Returns how many timers ticked, which can be fewer than were armed when the round began.
  int Tick() override;
};

// The single instance, built on first use.
Control& TheControl();

}  // namespace testfactory
