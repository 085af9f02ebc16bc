// What the server does with one request packet, in two halves around the store: the first
// checks its frame, finds the account, deciphers the body with the account's key, decides what
// needs no state (game signature, answers) and asks the store to decide the rest in one step (a
// resent request gets the reply it got the first time, a replayed one is refused); the second
// takes the store's decision and builds the sealed reply. Between them the request is a Pending
// that its caller owns (a connection holds one for its request under way). The transport (and
// the fault modes that spoil a reply on its way) is the connection's business. Holds references
// to the accounts, the fault plan, the store and the clock, which outlive it. Not thread-safe:
// used from the server's one I/O thread.
#pragma once

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/accounts/Accounts.h"
#include "server/codec/Request.h"
#include "server/exchange/Fault.h"
#include "server/store/Clock.h"
#include "server/store/Limits.h"
#include "server/store/ReplyRecord.h"
#include "server/store/Store.h"

namespace authsrv {

enum : uint16_t { kServerId = 1 };  // the destination ID of a reply 309 that opens a session

// What became of a request, for the server's figures.
enum class Handling : uint8_t {
  Malformed,  // its frame or body does not parse, or the body's UIN is not the header's
  UnknownUin,
  Undecipherable,    // wrong login key or changed bytes
  StoreUnavailable,  // the store could not decide
  Unanswered,        // a copy too many, a forged record in the store, a reply that cannot be built
  Decided,           // answered as its reply's verdict says
  Resent,            // answered again with the reply it got before, to no effect
};

struct Outcome {
  bool bClose = false;          // no reply: close the connection
  bool bFresh = false;          // decided afresh: a request only the key's holder can make, not a copy
  bool bOpenedSession = false;  // its reply opened a session
  std::vector<uint8_t> Reply;   // the reply packet, when not closing
  uint16_t ushCommand = 0;      // the request's command, once deciphered
  Handling handling = Handling::Malformed;
  Verdict verdict = Verdict::Refused;  // of the reply, when Decided or Resent
  Fault fault;                         // what to do to the reply on its way
  std::vector<std::string> lstLog;     // what happened; never a key, signature or answer
};

class Exchange {
 public:
  // One request between the two halves: what the first found, for the second.
  struct Pending {
    Outcome out;
    const Account* pAccount = nullptr;
    RequestFrame frame;    // what the reply is sealed for
    std::string strWhy;    // why it was refused before the store was asked, or ""
    std::string strWrong;  // 310: the first wrong answer, or "" when every answer is right
  };

  // Draws nCount session IDs, each 1 to 0xFFFE; unpredictable unless a test gives its own.
  using Random = std::function<void(uint16_t* pIds, size_t nCount)>;
  static void RandomSessionIds(uint16_t* pIds, size_t nCount);

  Exchange(const AccountTable& accounts, FaultPlan& faults, Store& store, Clock& clock,
           const RefusalCodes& codes = RefusalCodes(), Random random = RandomSessionIds)
      : m_accounts(accounts),
        m_faults(faults),
        m_store(store),
        m_clock(clock),
        m_codes(codes),
        m_random(std::move(random)) {}

  // The first half. True when the store was asked, which tells sink (see Store.h: at once for
  // the in-process store); false when no store is needed, p.out being complete (closing).
  bool Ask(const std::vector<uint8_t>& packet, Pending& p, std::shared_ptr<DecisionSink> sink);
  // The second half: the store's answer into p.out.
  void Finish(Pending& p, const StoreResult& result) const;
  // Both halves in one call, for a store that decides at once (the in-process one).
  Outcome Handle(const std::vector<uint8_t>& packet);

 private:
  // Each logs the request and asks the store.
  void AskVerify(const RequestBody& body, Pending& p, std::shared_ptr<DecisionSink> sink);
  void AskAnswer(const RequestBody& body, Pending& p, std::shared_ptr<DecisionSink> sink);
  // Each logs the store's decision.
  void Verified(const Decision& d, Pending& p) const;
  void Answered(const Decision& d, Pending& p) const;
  // What every request brings to the store.
  void Admit(const Account& a, const RequestFrame& frame, const RequestBody& body, Admission& request) const;
  // A reply of the command that answers the request (with the request's IDs for a 310).
  static ReplyRecord ReplyTo(const RequestBody& body, uint32_t dwTimestamp, Verdict verdict,
                             uint32_t ulResult);
  // Why the request is refused before the store is asked (a fault, the game signature), or "".
  static std::string RefusedBeforehand(const Account& a, const RequestFrame& frame, const Outcome& out);
  // Logs a decision both requests can get (a resend, a copy too many, a forged record, a
  // replay); false for the others.
  static bool Common(const Decision& d, const Account& a, const std::string& reply, Outcome& out);
  static void Send(const Account& a, const RequestFrame& frame, const ReplyRecord& reply, Outcome& out);

  const AccountTable& m_accounts;
  FaultPlan& m_faults;
  Store& m_store;
  Clock& m_clock;
  RefusalCodes m_codes;
  Random m_random;
};

}  // namespace authsrv
