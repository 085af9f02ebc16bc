// What one verification of the soak runs into: a fault, the request it hits, and how the host
// behaves inside the events. Plans are drawn from a seeded generator, so a failing run is
// repeated exactly by giving its seed again.
#pragma once

#include <stdint.h>

#include <random>
#include <string>

namespace soaktest {

enum class Fault {
  None,              // the server answers both requests and accepts
  Refusal,           // the server refuses the request (ulResult)
  ConnectError,      // the TCP client reports an error (while connecting / while sent: ignored)
  CloseBeforeSend,   // the connection closes before the request goes out (or while answering)
  CloseAfterSend,    // the connection closes after the request went out
  Garbage,           // random bytes arrive as the reply
  Truncated,         // the right reply arrives cut short
  ConnectRefused,    // Connect answers 0
  SendRefused,       // Send answers 0 and the bytes never leave
  ReconnectRefused,  // no reply, and Reconnect after the single-attempt limit answers 0
  SilentServer,      // no reply at all
  ConnectHangs,      // the connection is never made
  EncodeFails,       // the request cipher gives no output size
  Count
};

// The request the fault hits; some faults exist only for request 308.
enum class Stage { Verify308, Answer310 };

// Where the host releases the component from inside an event.
enum class HostRelease { Never, InQuestion, InTerminal };

struct Plan {
  Fault eFault = Fault::None;
  Stage eStage = Stage::Verify308;
  HostRelease eRelease = HostRelease::Never;
  bool bAnswerInsideEvent = false;  // VerifyAnswer from inside OnVerifyQuestion
  bool bReleaseAfter = false;       // the host releases the component after this verification
};

const char* FaultName(Fault eFault);
std::string Describe(const Plan& plan);

// A seeded generator whose sequence is the same on every target and standard library.
class SoakRandom {
 public:
  explicit SoakRandom(uint32_t dwSeed) : m_engine(dwSeed) {}
  // 0 .. nBound-1 (nBound > 0).
  uint32_t Below(uint32_t nBound) { return static_cast<uint32_t>(m_engine() % nBound); }
  bool OneIn(uint32_t nBound) { return Below(nBound) == 0; }
  uint8_t Byte() { return static_cast<uint8_t>(m_engine()); }
  Plan DrawPlan();

 private:
  std::mt19937 m_engine;
};

}  // namespace soaktest
