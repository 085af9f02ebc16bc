// What the server does with one request packet: check its frame, find the account, decipher
// the body with the account's key, decide, and build the enciphered reply. The transport
// (and the fault modes that spoil a reply on its way) is the connection's business.
// Holds references to the accounts and the fault plan, which outlive it. Not thread-safe:
// used from the server's one I/O thread.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "server/Accounts.h"
#include "server/Fault.h"
#include "server/Request.h"
#include "server/Sessions.h"

namespace authsrv {

enum : uint16_t { kServerId = 1 };  // the destination ID of a reply 309 that opens a session

struct Outcome {
  bool bClose = false;              // no reply: close the connection
  std::vector<uint8_t> Reply;       // the reply packet, when not closing
  uint16_t ushCommand = 0;          // the request's command, once deciphered
  Fault fault;                      // what to do to the reply on its way
  std::vector<std::string> lstLog;  // what happened; never a key, signature or answer
};

class Exchange {
 public:
  using Clock = std::function<uint32_t()>;  // seconds since 1970, stamped into replies
  static uint32_t SystemSeconds();

  Exchange(const AccountTable& accounts, FaultPlan& faults, Clock now = SystemSeconds)
      : accounts(accounts), faults(faults), now(std::move(now)) {}

  Outcome Handle(const std::vector<uint8_t>& packet);
  const Sessions& OpenSessions() const { return sessions; }

 private:
  void OnVerify(const Account& a, const RequestFrame& frame, const RequestBody& body, Outcome& out);
  void OnAnswer(const Account& a, const RequestFrame& frame, const RequestBody& body, Outcome& out);
  void Send(const Account& a, const RequestFrame& frame, const std::vector<uint8_t>& plainBody,
            Outcome& out);

  const AccountTable& accounts;
  FaultPlan& faults;
  Clock now;
  Sessions sessions;
};

}  // namespace authsrv
