#include "server/store/RedisStore.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <chrono>
#include <string.h>

#include <asio/post.hpp>

namespace authsrv {
namespace {

enum : uint64_t { kPauseAfterTimeoutMs = 1000 };

bool StartsWith(const redisReply* r, const char* pszPrefix) {
  return r->type == REDIS_REPLY_ERROR && r->str && strncmp(r->str, pszPrefix, strlen(pszPrefix)) == 0;
}

}  // namespace

RedisStore::RedisStore(asio::io_context& io, Delayer& delayer, RedisTarget target, const StoreKey& key,
                       const AccountLimits& limits, Clock& clock, uint32_t nTimeoutMs)
    : io(io), delayer(delayer), target(std::move(target)), signer(key), clock(clock), nTimeoutMs(nTimeoutMs),
      lstScripts(RedisScripts(limits)), alive(std::make_shared<char>()) {
  if (!this->target.ViaSentinels()) node = this->target.lstNodes.front();
}

RedisStore::~RedisStore() {
  // Requests still on their way are dropped untold: their sinks go with them.
  link.reset();
  dialer.reset();
}

std::string RedisStore::Where() const {
  return node.strHost.empty() ? "the primary " + target.strPrimaryName + " of the sentinels " + target.HostPort()
                              : RedisDialer::Where(node);
}

bool RedisStore::Connect(std::string& error) {
  Dial();
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
  while (dialer && std::chrono::steady_clock::now() < giveUp) {
    if (io.stopped()) io.restart();
    io.run_one_until(giveUp);
  }
  lstDone.clear();
  if (link) return true;
  error = dialer ? Where() + " did not answer within " + std::to_string(nTimeoutMs) + " ms" : strDialError;
  dialer.reset();
  return false;
}

void RedisStore::Decide(const Request308& request, std::shared_ptr<DecisionSink> sink) {
  auto f = std::make_unique<Flight>();
  f->call = CallOf(signer, request);
  f->sink = std::move(sink);
  Submit(std::move(f));
}

void RedisStore::Decide(const Request310& request, std::shared_ptr<DecisionSink> sink) {
  auto f = std::make_unique<Flight>();
  f->call = CallOf(signer, request);
  f->sink = std::move(sink);
  Submit(std::move(f));
}

void RedisStore::Submit(std::unique_ptr<Flight> flight) {
  const uint64_t nNow = clock.SteadyMs();
  if (!link && !dialer && nNow < nRetryAtMs) {
    Fail(*flight, Where() + " did not answer a moment ago");
    return;
  }
  flight->nDeadlineMs = nNow + nTimeoutMs;
  lstFlights.push_back(std::move(flight));
  if (link) Send(*lstFlights.back());
  else Dial();
  Arm();
}

void RedisStore::Send(Flight& f) {
  std::vector<std::string>& args = f.call.lstArgs;
  args[0] = f.bWhole ? "EVAL" : "EVALSHA";
  args[1] = f.bWhole ? lstScripts[f.call.nScript] : lstShas[f.call.nScript];
  f.bHeld = false;
  Flight* pFlight = &f;
  // Refused only by a link on its way out, whose loss is told next: the flight waits for the next.
  f.bSent = link->Command(args, [this, pFlight](const redisReply* r, const std::string&) { Replied(*pFlight, r); });
  f.bReplicated = target.ViaSentinels() && clock.SteadyMs() >= nAloneUntilMs;
  if (!f.bReplicated) return;
  f.nTurn = nTurn;
  if (bTurnOpen) return;
  bTurnOpen = true;
  // After the handlers of this turn, before its write leaves.
  asio::post(io, [this, keep = std::weak_ptr<char>(alive)] {
    if (keep.lock()) EndTurn();
  });
}

void RedisStore::EndTurn() {
  bTurnOpen = false;
  if (!link) return;
  const uint64_t nThis = nTurn++;
  // A primary without a replica in sync still decides: its answers then come after a fifth of
  // the time-out, and for a second the turns do not wait for a replica (a failover could lose
  // what it decides meanwhile).
  link->Command({"WAIT", "1", std::to_string(std::max<uint32_t>(1, nTimeoutMs / 5))},
                [this, nThis](const redisReply* r, const std::string&) {
                  if (!r) return;
                  ++stats.nRoundTrips;
                  if (r->type == REDIS_REPLY_INTEGER && r->integer == 0)
                    nAloneUntilMs = clock.SteadyMs() + kPauseAfterTimeoutMs;
                  Replicated(nThis);
                });
}

void RedisStore::Replicated(uint64_t nThis) {
  // By place: a sink told here may not add to the flights, but the places stay if one did.
  for (size_t i = 0; i < lstFlights.size(); ++i) {
    Flight& f = *lstFlights[i];
    if (f.bHeld && f.nTurn <= nThis) Tell(f, f.held);
  }
  Tidy();
}

void RedisStore::Replied(Flight& f, const redisReply* r) {
  if (!r) return;  // the link is going: Broke follows
  ++stats.nRoundTrips;
  if (StartsWith(r, "NOSCRIPT") && !f.bWhole) {
    // The script cache was emptied: the source this once, which caches it again.
    f.bWhole = true;
    Send(f);
    return;
  }
  if (StartsWith(r, "READONLY")) {
    // A replica now: nothing was done, and a new connection finds the primary.
    Broke(Where() + ": Redis: " + std::string(r->str, r->len), false);
    return;
  }
  StoreResult result;
  result.bDecided = ReadDecision(signer, f.call, r, result.decision, result.error);
  if (!result.bDecided) result.error = Where() + ": " + result.error;
  if (f.bReplicated) {
    f.bHeld = true;
    f.held = std::move(result);
    return;
  }
  Tell(f, result);
  Tidy();
}

void RedisStore::Tell(Flight& f, const StoreResult& result) {
  const std::shared_ptr<DecisionSink> sink = std::move(f.sink);
  f.bHeld = false;
  if (sink) sink->Decided(result);
}

void RedisStore::Fail(Flight& f, const std::string& error) {
  StoreResult result;
  result.error = error;
  Tell(f, result);
}

void RedisStore::Tidy() {
  while (!lstFlights.empty() && !lstFlights.front()->sink) lstFlights.pop_front();
}

void RedisStore::Dial() {
  if (dialer) return;
  dialer = std::make_unique<RedisDialer>(io, target, lstScripts, [this](RedisDialer::Ready* pReady, const std::string& error) {
    Dialed(pReady, error);
  });
  dialer->Start();
}

void RedisStore::Dialed(RedisDialer::Ready* pReady, const std::string& error) {
  // Destroyed once its callback has returned.
  lstDone.push_back(std::move(dialer));
  asio::post(io, [this, keep = std::weak_ptr<char>(alive)] {
    if (keep.lock()) lstDone.clear();
  });
  if (!pReady) {
    strDialError = error;
    for (size_t i = 0; i < lstFlights.size(); ++i)
      if (lstFlights[i]->sink) Fail(*lstFlights[i], error);
    Tidy();
    return;
  }
  link = std::move(pReady->link);
  node = pReady->node;
  lstShas = pReady->lstShas;
  link->OnLost([this](const std::string& why) { Broke(Where() + ": " + why, false); });
  for (size_t i = 0; i < lstFlights.size(); ++i)
    if (lstFlights[i]->sink && !lstFlights[i]->bSent) Send(*lstFlights[i]);
}

void RedisStore::Broke(const std::string& error, bool bTimedOut) {
  link.reset();
  dialer.reset();
  if (bTimedOut) nRetryAtMs = clock.SteadyMs() + kPauseAfterTimeoutMs;
  std::deque<std::unique_ptr<Flight>> flights;
  flights.swap(lstFlights);
  for (auto& f : flights) {
    if (!f->sink) continue;
    const bool bAgain = !bTimedOut && (!f->bSent || !f->bResent);
    if (!bAgain) {
      stats.nTimeouts += bTimedOut;
      Fail(*f, error);
      continue;
    }
    f->bResent = f->bResent || f->bSent;
    f->bSent = false;
    f->bHeld = false;
    lstFlights.push_back(std::move(f));
  }
  if (!lstFlights.empty()) Dial();
  Arm();
}

void RedisStore::Check() {
  bArmed = false;
  Tidy();
  if (!lstFlights.empty() && lstFlights.front()->nDeadlineMs <= clock.SteadyMs())
    Broke(Where() + " did not answer within " + std::to_string(nTimeoutMs) + " ms", true);
  Arm();
}

void RedisStore::Arm() {
  if (bArmed || lstFlights.empty()) return;
  bArmed = true;
  const uint64_t nNow = clock.SteadyMs(), nAt = lstFlights.front()->nDeadlineMs;
  delayer.After(std::chrono::milliseconds(nAt > nNow ? nAt - nNow : 0), [this, keep = std::weak_ptr<char>(alive)] {
    if (keep.lock()) Check();
  });
}

}  // namespace authsrv
