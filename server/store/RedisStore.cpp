#include "server/store/RedisStore.h"

#include <hiredis/hiredis.h>

#include <string.h>
#include <algorithm>
#include <chrono>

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
    : m_io(io),
      m_delayer(delayer),
      m_target(std::move(target)),
      m_signer(key),
      m_clock(clock),
      m_nTimeoutMs(nTimeoutMs),
      m_lstScripts(RedisScripts(limits)),
      m_pAlive(std::make_shared<char>()) {
  if (!this->m_target.ViaSentinels()) m_node = this->m_target.lstNodes.front();
}

RedisStore::~RedisStore() {
  // Requests still on their way are dropped untold: their sinks go with them.
  m_pLink.reset();
  m_pDialer.reset();
}

std::string RedisStore::Where() const {
  return m_node.strHost.empty()
             ? "the primary " + m_target.strPrimaryName + " of the sentinels " + m_target.HostPort()
             : RedisDialer::Where(m_node);
}

bool RedisStore::Connect(std::string& error) {
  Dial();
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_nTimeoutMs);
  while (m_pDialer && std::chrono::steady_clock::now() < giveUp) {
    if (m_io.stopped()) m_io.restart();
    m_io.run_one_until(giveUp);
  }
  m_lstDone.clear();
  if (m_pLink) return true;
  error =
      m_pDialer ? Where() + " did not answer within " + std::to_string(m_nTimeoutMs) + " ms" : m_strDialError;
  m_pDialer.reset();
  return false;
}

void RedisStore::Decide(const Request308& request, std::shared_ptr<DecisionSink> sink) {
  auto f = std::make_unique<Flight>();
  f->call = CallOf(m_signer, request);
  f->sink = std::move(sink);
  Submit(std::move(f));
}

void RedisStore::Decide(const Request310& request, std::shared_ptr<DecisionSink> sink) {
  auto f = std::make_unique<Flight>();
  f->call = CallOf(m_signer, request);
  f->sink = std::move(sink);
  Submit(std::move(f));
}

void RedisStore::Submit(std::unique_ptr<Flight> flight) {
  const uint64_t nNow = m_clock.SteadyMs();
  if (!m_pLink && !m_pDialer && nNow < m_nRetryAtMs) {
    Fail(*flight, Where() + " did not answer a moment ago");
    return;
  }
  flight->nDeadlineMs = nNow + m_nTimeoutMs;
  m_lstFlights.push_back(std::move(flight));
  if (m_pLink) Send(*m_lstFlights.back());
  else Dial();
  Arm();
}

void RedisStore::Send(Flight& f) {
  std::vector<std::string>& args = f.call.lstArgs;
  args[0] = f.bWhole ? "EVAL" : "EVALSHA";
  args[1] = f.bWhole ? m_lstScripts[f.call.nScript] : m_lstShas[f.call.nScript];
  f.bHeld = false;
  Flight* pFlight = &f;
  // Refused only by a link on its way out, whose loss is told next: the flight waits for the next.
  f.bSent = m_pLink->Command(
      args, [this, pFlight](const redisReply* r, const std::string&) { Replied(*pFlight, r); });
  f.bReplicated = m_target.ViaSentinels() && m_clock.SteadyMs() >= m_nAloneUntilMs;
  if (!f.bReplicated) return;
  f.nTurn = m_nTurn;
  if (m_bTurnOpen) return;
  m_bTurnOpen = true;
  // After the handlers of this turn, before its write leaves.
  asio::post(m_io, [this, keep = std::weak_ptr<char>(m_pAlive)] {
    if (keep.lock()) EndTurn();
  });
}

void RedisStore::EndTurn() {
  m_bTurnOpen = false;
  if (!m_pLink) return;
  const uint64_t nThis = m_nTurn++;
  // A primary without a replica in sync still decides: its answers then come after a fifth of
  // the time-out, and for a second the turns do not wait for a replica (a failover could lose
  // what it decides meanwhile).
  m_pLink->Command({"WAIT", "1", std::to_string(std::max<uint32_t>(1, m_nTimeoutMs / 5))},
                   [this, nThis](const redisReply* r, const std::string&) {
                     if (!r) return;
                     ++m_stats.nRoundTrips;
                     if (r->type == REDIS_REPLY_INTEGER && r->integer == 0)
                       m_nAloneUntilMs = m_clock.SteadyMs() + kPauseAfterTimeoutMs;
                     Replicated(nThis);
                   });
}

void RedisStore::Replicated(uint64_t nThis) {
  // By place: a sink told here may not add to the flights, but the places stay if one did (a
  // deque's iterators would not).
  for (size_t i = 0; i < m_lstFlights.size(); ++i) {  // NOLINT(modernize-loop-convert)
    Flight& f = *m_lstFlights[i];
    if (f.bHeld && f.nTurn <= nThis) Tell(f, f.held);
  }
  Tidy();
}

void RedisStore::Replied(Flight& f, const redisReply* r) {
  if (!r) return;  // the link is going: Broke follows
  ++m_stats.nRoundTrips;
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
  result.bDecided = ReadDecision(m_signer, f.call, r, result.decision, result.error);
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
  while (!m_lstFlights.empty() && !m_lstFlights.front()->sink) m_lstFlights.pop_front();
}

void RedisStore::Dial() {
  if (m_pDialer) return;
  m_pDialer = std::make_unique<RedisDialer>(
      m_io, m_target, m_lstScripts,
      [this](RedisDialer::Ready* pReady, const std::string& error) { Dialed(pReady, error); });
  m_pDialer->Start();
}

void RedisStore::Dialed(RedisDialer::Ready* pReady, const std::string& error) {
  // Destroyed once its callback has returned.
  m_lstDone.push_back(std::move(m_pDialer));
  asio::post(m_io, [this, keep = std::weak_ptr<char>(m_pAlive)] {
    if (keep.lock()) m_lstDone.clear();
  });
  if (!pReady) {
    m_strDialError = error;
    for (size_t i = 0; i < m_lstFlights.size(); ++i)  // NOLINT(modernize-loop-convert): as in Replicated
      if (m_lstFlights[i]->sink) Fail(*m_lstFlights[i], error);
    Tidy();
    return;
  }
  m_pLink = std::move(pReady->link);
  m_node = pReady->node;
  m_lstShas = pReady->lstShas;
  m_pLink->OnLost([this](const std::string& why) { Broke(Where() + ": " + why, false); });
  for (size_t i = 0; i < m_lstFlights.size(); ++i)  // NOLINT(modernize-loop-convert): as in Replicated
    if (m_lstFlights[i]->sink && !m_lstFlights[i]->bSent) Send(*m_lstFlights[i]);
}

void RedisStore::Broke(const std::string& error, bool bTimedOut) {
  m_pLink.reset();
  m_pDialer.reset();
  if (bTimedOut) m_nRetryAtMs = m_clock.SteadyMs() + kPauseAfterTimeoutMs;
  std::deque<std::unique_ptr<Flight>> flights;
  flights.swap(m_lstFlights);
  for (auto& f : flights) {
    if (!f->sink) continue;
    const bool bAgain = !bTimedOut && (!f->bSent || !f->bResent);
    if (!bAgain) {
      m_stats.nTimeouts += bTimedOut;
      Fail(*f, error);
      continue;
    }
    f->bResent = f->bResent || f->bSent;
    f->bSent = false;
    f->bHeld = false;
    m_lstFlights.push_back(std::move(f));
  }
  if (!m_lstFlights.empty()) Dial();
  Arm();
}

void RedisStore::Check() {
  m_bArmed = false;
  Tidy();
  if (!m_lstFlights.empty() && m_lstFlights.front()->nDeadlineMs <= m_clock.SteadyMs())
    Broke(Where() + " did not answer within " + std::to_string(m_nTimeoutMs) + " ms", true);
  Arm();
}

void RedisStore::Arm() {
  if (m_bArmed || m_lstFlights.empty()) return;
  m_bArmed = true;
  const uint64_t nNow = m_clock.SteadyMs(), nAt = m_lstFlights.front()->nDeadlineMs;
  m_delayer.After(std::chrono::milliseconds(nAt > nNow ? nAt - nNow : 0),
                  [this, keep = std::weak_ptr<char>(m_pAlive)] {
                    if (keep.lock()) Check();
                  });
}

}  // namespace authsrv
