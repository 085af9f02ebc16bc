// The fixture of the auth account tests: one CAuthAccount made through the module's creator
// table, as the factory would, against the test factory (recording TCP client, tickable
// timer, identity ciphers) on a controlled clock, with its lines captured from the debugger
// output and its events recorded by a host sink.
#pragma once

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WirePackets.h"
#include "mosri/AuthAccount.h"
#include "protocol/Clock.h"
#include "support/DebugCapture.h"
#include "testfactory/TestFactory.h"

namespace authtest {

// One event as the host received it, with copies of what lived only during the call.
struct Event {
  std::string strKind;  // "OnAuthSignature", "OnAuthError" or "OnVerifyQuestion"
  AuthError Error;
  Bytes SppKey;
  QuestionBlock Questions;
};

class RecordingSink : public IAuthAccountEvents {
 public:
  int GetVersion() override { return 1; }
  void OnAuthSignature(const unsigned char* pSppKey, DWORD ushSppKeyLen) override;
  void OnAuthError(const AuthError* pError) override;
  void OnVerifyQuestion(const QuestionBlock* pQuestions) override;

  std::vector<Event> Events;
  // Runs inside the event, after it was recorded: the re-entrant host.
  std::function<void(const Event&)> OnEvent;

 private:
  void Record(Event& event);
};

// The login data of the tests.
extern const unsigned char kLoginKey[16];  // 00 01 ... 0F
extern const char kKeyText[];              // "Hex:000102030405060708090A0B0C0D0E0F"
extern const DWORD kUin;                   // 10001
extern const uint16_t kBusinessCode;       // 7
// The root path component 991 reports, and the default server-list file under it.
extern const char kRootPath[];           // "C:\\AuthRoot"
extern const char kDefaultServerList[];  // "C:\\AuthRoot\\config\\OndiSvrs.xml"

// A text of the tests (UTF-8) in code page 936, converted by the platform.
std::string Cp936(const std::string& strUtf8);
// "【 <tick> 】" as the component's lines end, in code page 936.
std::string TimeTail(DWORD dwTick);

class AuthAccountTest : public ::testing::Test {
 public:
  static ITestFactoryControl* Factory();

 protected:
  AuthAccountTest();
  ~AuthAccountTest() override;

  // The controlled clock every tick count of the component comes from.
  static DWORD s_dwNow;

  // SetBusinessCode, Initialize (null block) and SetLoginInfo with the test's login data.
  void MakeReady();
  DWORD SetLogin(const Bytes& signature);
  // Request 308 with the operation of the tests.
  DWORD Verify();
  // Verify and connect: request 308 is sent.
  void VerifyAndConnect();
  // The server's questions arrive (IDs 0x1234 and 0x5678): the host is answering.
  void ReachAnswering();
  // ReachAnswering, then request 310 (an empty answer block) is sent: the verdict is awaited.
  void ReachConfirming();
  void ReleaseAccount();

  // The journal lines of the TCP client and the timer (creation, configuration, connection,
  // events subscription, ticking, release), in order; cleared by ClearCalls.
  std::vector<std::string> ClientCalls() const;
  Bytes LastSent() const;

 public:
  // The line the component's log binding writes for a text.
  static std::string TraceLine(const std::string& strText);
  static std::string ErrorLine(const std::string& strText);

 protected:
  int CountLines(const std::string& strLine) const;
  // The component's own lines ([M1250]) written since the capture began or was cleared.
  std::vector<std::string> ComponentLines() const;
  // Events of a kind recorded so far.
  int CountEvents(const std::string& strKind) const;

  // The operation of Verify() and what request 308 carries for it.
  static VerifyFields Operation();
  RequestFrame Frame308() const;
  RequestFrame Frame310(uint16_t ushSourceId, uint16_t ushDestinationId) const;
  // The last packet sent. Its timestamp (the send time, not chosen by the test) is checked
  // against the calendar clock and copied into frame, so the packet can be compared whole.
  Bytes TakeSent(RequestFrame& frame) const;
  // The last packet sent is request 308 / 310 of that frame (timestamp taken from the packet).
  void ExpectSent308(RequestFrame frame, const VerifyFields& fields) const;
  void ExpectSent310(RequestFrame frame, unsigned chItemCount, const Bytes& items) const;

  mosri_test::DebugCapture m_debug;
  RecordingSink m_sink;
  IAuthAccount* m_pAccount = nullptr;
  Bytes m_signature;

 private:
  static DWORD ControlledClock() { return s_dwNow; }
  TTickSource m_pfnPreviousClock;
};

}  // namespace authtest
