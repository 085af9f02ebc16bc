// Fault modes: deliberate misbehaviour for tests and for integrators testing their client.
// A rule names a mode, the command of the request whose reply it spoils (308 or 310) and how
// many such requests it spoils (all by default). Written MODE[:ARG]@CMD[xCOUNT].
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace authsrv {

enum class FaultMode {
  None,
  Never,    // read the request, never answer
  Late,     // answer after ARG milliseconds
  Close,    // send the first ARG bytes of the reply, then close
  Garbage,  // send a frame of the reply's length filled with random bytes
  Tamper,   // send the reply with its tag changed, so it does not decipher
  Refuse,   // refuse: reply 309 or 311 with the account's refusal
  Split,    // send the reply one byte at a time, ARG milliseconds apart (default 1)
};

struct Fault {
  FaultMode mode = FaultMode::None;
  uint32_t nArg = 0;
};

struct FaultRule {
  Fault fault;
  uint16_t ushCommand = 0;
  int nRemaining = -1;  // -1: every request
};

// Parses one rule; false with a message.
bool ParseFaultRule(const std::string& strRule, FaultRule& rule, std::string& error);
std::string DescribeFault(const Fault& fault);

// The rules in force. Not thread-safe: used from the server's one I/O thread.
class FaultPlan {
 public:
  // One rule per command; false with a message when the command has one already.
  bool Add(const FaultRule& rule, std::string& error);
  // The fault for the next request with this command, counting it against its rule.
  Fault Take(uint16_t ushCommand);
  bool Empty() const { return m_lstRules.empty(); }

 private:
  std::vector<FaultRule> m_lstRules;
};

}  // namespace authsrv
