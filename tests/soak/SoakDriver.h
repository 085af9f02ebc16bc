// Runs verifications of one CAuthAccount after another against the test factory, playing the
// server and the network on a controlled clock: each plan's fault is applied at its request,
// and the driver checks what the host sees after every step. A verification must end in
// exactly one terminal event (OnAuthSignature or OnAuthError with the code the fault calls
// for, within its time limit), or in a refused call or a release by the host with none; and
// nothing may follow it. Components are created through the module, as its CreateComponent
// export does, and every release must leave no component of the module or the factory alive.
#pragma once

#include <stdint.h>

#include <string>

#include "SoakHost.h"
#include "SoakPlan.h"
#include "authaccount/WirePackets.h"
#include "protocol/Clock.h"
#include "testfactory/TestFactory.h"

namespace soaktest {

class SoakDriver {
 public:
  SoakDriver(SoakRandom& random, ITestFactoryControl* pFactory, DWORD dwStartTick);
  ~SoakDriver();  // releases the component still held and restores the clock
  SoakDriver(const SoakDriver&) = delete;
  SoakDriver& operator=(const SoakDriver&) = delete;

  // Runs one verification; its outcome ("signature", "time-out", ...), or "" with Failure().
  std::string Run(const Plan& plan);
  const std::string& Failure() const { return m_strFailure; }
  // Releases the component (if any) and checks that nothing is left alive.
  bool ReleaseAndCheck();

 private:
  static DWORD Clock() { return s_dwNow; }

  bool CreateAccount();
  // The exchange of one verification; its outcome is left in m_strOutcome.
  void Exchange(const Plan& plan);
  // Brings request 308 to a server that will answer it (true), or ends the verification.
  bool Deliver308(Fault eFault);
  // The answer is sent (or refused); true when the server has it and will answer.
  bool Deliver310(Fault eFault);
  // The connection is made and the pending request goes out.
  bool ConnectAndSend();
  // The single-attempt limit drops the silent connection and makes a new one, on which the
  // same request goes out again.
  bool ReconnectAndResend();
  authtest::Bytes LastSent() const;
  bool TickUntilReconnect();
  // Ticks the 1000 ms timer until a terminal event arrives or nMs have passed; the time
  // that passed.
  DWORD PassTime(DWORD nMs);

  bool EndInError(uint32_t dwCode, const char* lpszOutcome);
  bool EndInSignature();
  bool EndAfterTimeout();
  bool NoEvents(const char* lpszStep);
  bool Fail(const std::string& strText);
  bool CheckAlive();
  bool CheckNothingAlive();
  void Receive(const authtest::Bytes& packet);
  authtest::Bytes Garbage();
  authtest::Bytes Truncated(const authtest::Bytes& packet);
  authtest::Bytes GoodReply309();
  authtest::Bytes Reply311(uint32_t ulResult);
  uint32_t RefusalResult(uint32_t ulAccepted);

  static DWORD s_dwNow;
  SoakRandom& m_random;
  ITestFactoryControl* m_pFactory;
  TTickSource m_pfnPreviousClock;
  SoakHost m_host;
  std::string m_strOutcome;
  std::string m_strFailure;
};

}  // namespace soaktest
