// What the server does with one request packet: check its frame, find the account, decipher
// the body with the account's key, decide what needs no state (game signature, answers), let
// the store decide the rest in one step (a resent request gets the reply it got the first
// time, a replayed one is refused) and build the sealed reply. The transport (and the fault modes that spoil a reply on its way) is the
// connection's business. Holds references to the accounts, the fault plan, the store and the
// clock, which outlive it. Not thread-safe: used from the server's one I/O thread.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "server/accounts/Accounts.h"
#include "server/store/Clock.h"
#include "server/exchange/Fault.h"
#include "server/store/Limits.h"
#include "server/store/ReplyRecord.h"
#include "server/codec/Request.h"
#include "server/store/Store.h"

namespace authsrv {

enum : uint16_t { kServerId = 1 };  // the destination ID of a reply 309 that opens a session

struct Outcome {
  bool bClose = false;              // no reply: close the connection
  bool bFresh = false;              // decided afresh: a request only the key's holder can make, not a copy
  bool bOpenedSession = false;      // its reply opened a session
  std::vector<uint8_t> Reply;       // the reply packet, when not closing
  uint16_t ushCommand = 0;          // the request's command, once deciphered
  Fault fault;                      // what to do to the reply on its way
  std::vector<std::string> lstLog;  // what happened; never a key, signature or answer
};

class Exchange {
 public:
  // Draws nCount session IDs, each 1 to 0xFFFE; unpredictable unless a test gives its own.
  using Random = std::function<void(uint16_t* pIds, size_t nCount)>;
  static void RandomSessionIds(uint16_t* pIds, size_t nCount);

  Exchange(const AccountTable& accounts, FaultPlan& faults, Store& store, Clock& clock,
           const RefusalCodes& codes = RefusalCodes(), Random random = RandomSessionIds)
      : accounts(accounts), faults(faults), store(store), clock(clock), codes(codes),
        random(std::move(random)) {}

  Outcome Handle(const std::vector<uint8_t>& packet);

 private:
  // Each logs the request, lets the store decide it and logs the decision; false with the
  // reason when the store failed (the request closes).
  bool OnVerify(const Account& a, const RequestFrame& frame, const RequestBody& body, Decision& d, Outcome& out,
                std::string& error);
  bool OnAnswer(const Account& a, const RequestFrame& frame, const RequestBody& body, Decision& d, Outcome& out,
                std::string& error);
  // What every request brings to the store.
  void Admit(const Account& a, const RequestFrame& frame, const RequestBody& body, Admission& request) const;
  // A reply of the command that answers the request (with the request's IDs for a 310).
  static ReplyRecord ReplyTo(const RequestBody& body, uint32_t dwTimestamp, Verdict verdict, uint32_t ulResult);
  // Why the request is refused before the store is asked (a fault, the game signature), or "".
  static std::string RefusedBeforehand(const Account& a, const RequestFrame& frame, const Outcome& out);
  // Logs a decision both requests can get (a resend, a copy too many, a forged record, a
  // replay); false for the others.
  static bool Common(const Decision& d, const Account& a, const std::string& reply, Outcome& out);
  void Send(const Account& a, const RequestFrame& frame, const ReplyRecord& reply, Outcome& out);

  const AccountTable& accounts;
  FaultPlan& faults;
  Store& store;
  Clock& clock;
  RefusalCodes codes;
  Random random;
};

}  // namespace authsrv
