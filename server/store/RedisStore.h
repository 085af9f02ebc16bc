// The store in Redis (--store redis://... or redis-sentinel://...), shared by every instance
// that names the same Redis. Each decision is one server-side script over the keys of one UIN
// (RedisScripts.h), so it is atomic across instances, and every key carries its own expiry
// (Redis's clock decides, the same for all instances). Every record that can become a reply is
// sealed under the store key (StoreRecord.h) and opened only when its MAC holds; the signature
// key and the answers are never stored (a reply is kept as its short record, answers as their
// digest).
//
// Nothing waits on Redis: requests of many connections are in flight at once on one connection
// to Redis, the calls of one turn of the loop leaving in one write, and each decision comes to
// its sink when its reply arrives. The time-out: when the oldest request has waited the store
// time-out, Redis is taken for gone: the connection is dropped, every request on it ends
// unanswered, and no new connection is made for a second (requests meanwhile end at once).
// A connection that breaks (Redis restarted, the primary gone) is made again for the next
// request, and the requests it carried are sent once more: a decision is safe to send again
// (if the first reached Redis, the second finds its reply). A primary that refuses writes (a
// replica now) is left the same way. Through sentinels, the primary is asked of them for every
// new connection, so a failover is followed; and the replies of each turn wait until a replica
// has the decisions (WAIT), so that a decision told to a client survives a failover (unless no
// replica confirms: then, for a second, they do not wait).
//
// Holds references to the I/O context, the delayer of its time-outs and the clock, which
// outlive it. Not thread-safe: used from the thread that runs the I/O context.
#pragma once

#include <stdint.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <asio/io_context.hpp>

#include "server/store/Clock.h"
#include "server/store/Delayer.h"
#include "server/store/Limits.h"
#include "server/store/RedisDialer.h"
#include "server/store/RedisScripts.h"
#include "server/store/RedisUrl.h"
#include "server/store/Store.h"
#include "server/store/StoreKey.h"

namespace authsrv {

class RedisStore : public Store {
 public:
  RedisStore(asio::io_context& io, Delayer& delayer, RedisTarget target, const StoreKey& key,
             const AccountLimits& limits, Clock& clock, uint32_t nTimeoutMs);
  ~RedisStore() override;
  RedisStore(const RedisStore&) = delete;
  RedisStore& operator=(const RedisStore&) = delete;

  // Connects, logs in, checks the eviction policy and loads the scripts, running the I/O
  // context until done or the time-out has passed (at start, before the server runs it);
  // false with the reason.
  bool Connect(std::string& error);

  void Decide(const Request308& request, std::shared_ptr<DecisionSink> sink) override;
  void Decide(const Request310& request, std::shared_ptr<DecisionSink> sink) override;

 private:
  // One request on its way.
  struct Flight {
    ScriptCall call;
    std::shared_ptr<DecisionSink> sink;  // null once told
    uint64_t nDeadlineMs = 0;
    bool bSent = false;        // on the link, its reply due
    bool bResent = false;      // sent again after a connection broke under it
    bool bWhole = false;       // sent as the script's source (Redis had lost it)
    bool bReplicated = false;  // its reply waits until a replica has its decision
    uint64_t nTurn = 0;        // the turn whose WAIT tells that
    bool bHeld = false;        // decided, waiting for that WAIT
    StoreResult held;
  };

  void Submit(std::unique_ptr<Flight> flight);
  void Send(Flight& f);
  void Replied(Flight& f, const redisReply* pReply);
  // Through sentinels: one WAIT after the calls of a turn; its reply lets theirs go.
  void EndTurn();
  void Replicated(uint64_t nTurn);
  void Tell(Flight& f, const StoreResult& result);
  void Fail(Flight& f, const std::string& error);
  // A new connection (through the sentinels, when there are), for the flights waiting.
  void Dial();
  void Dialed(RedisDialer::Ready* pReady, const std::string& error);
  // The link is lost (bTimedOut: it did not answer in time): flights sent on it go again once
  // on a new one, or end.
  void Broke(const std::string& error, bool bTimedOut);
  void Check();
  void Arm();
  void Tidy();
  std::string Where() const;

  asio::io_context& m_io;
  Delayer& m_delayer;
  RedisTarget m_target;
  Signer m_signer;
  Clock& m_clock;
  uint32_t m_nTimeoutMs;
  std::vector<std::string> m_lstScripts;
  std::vector<std::string> m_lstShas;
  std::unique_ptr<RedisLink> m_pLink;                   // ready for the scripts, or null
  RedisNode m_node;                                     // where it leads
  std::unique_ptr<RedisDialer> m_pDialer;               // an attempt under way, or null
  std::vector<std::unique_ptr<RedisDialer>> m_lstDone;  // attempts over, destroyed off their own stack
  std::string m_strDialError;                           // why the last attempt failed
  std::deque<std::unique_ptr<Flight>> m_lstFlights;     // in the order they came, so by deadline
  uint64_t m_nRetryAtMs = 0;                            // after a time-out: no new connection before this
  bool m_bArmed = false;                                // a check of the deadlines is due
  uint64_t m_nTurn = 0;
  bool m_bTurnOpen = false;
  uint64_t m_nAloneUntilMs = 0;    // a WAIT found no replica: the turns do not wait until this
  std::shared_ptr<char> m_pAlive;  // delayed and posted actions find it gone once the store is
};

}  // namespace authsrv
