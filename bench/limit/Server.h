// The limit server's event loop: one thread, one epoll set, non-blocking sockets. Each whole
// request is opened and read in place (Request.h), decided by the shared state (in order, so
// that with Redis a turn's decisions travel in one pipeline), answered with the account's
// prebuilt reply patched and sealed for that request, and sent with one write. What only the
// reference server does for its operators is left out: the log, fault modes, deadlines and caps
// on connections. Owns the connections; the accounts and the state outlive it.
#pragma once

#include <signal.h>
#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/Epoll.h"
#include "bench/common/Sockets.h"
#include "bench/limit/Accounts.h"
#include "bench/limit/Request.h"
#include "bench/limit/SharedState.h"

namespace bench::limit {

class Server final : public DecisionSink {
 public:
  Server(Socket listener, Accounts& accounts, const Lifetimes& lifetimes);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // The state decides for this server (its sink); set before Run.
  void SetState(std::unique_ptr<SharedState> state) { m_state = std::move(state); }
  // Serves until *pStop is set (from a signal handler); false with the reason when the state
  // can no longer be reached.
  bool Run(volatile const sig_atomic_t* pStop, std::string& error);

  void OnDecided(int32_t nDecided) override;

  // What it did, for the line it writes when it stops.
  size_t Answered() const { return m_nAnswered; }
  size_t Refused() const { return m_nBad; }

 private:
  struct Connection;
  // A request handed to the state, waiting for its decision.
  struct Pending {
    int fd;
    uint64_t nGeneration;
    Request request;
  };

  void AcceptAll();
  void OnReadable(Connection& c);
  void OnWritable(Connection& c);
  // Takes up the whole requests the connection holds, while none of its own is being decided.
  void TakeRequests(Connection& c);
  // Opens one whole request at the start of the buffer, takes it out and decides it.
  void Take(Connection& c, size_t nFrame);
  // A malformed, unknown or undecipherable request (or a failed decision) closes; so does the
  // client's close. The object lives on until the end of the turn, for its events in it.
  void CloseConnection(Connection& c, bool bBad);
  void Answer(Connection& c, const Request& request, Reply reply, uint16_t ushSession);
  void Send(Connection& c, const uint8_t* pData, size_t n);
  uint16_t RandomId();

  Socket m_listener;
  Accounts& m_accounts;
  Lifetimes m_lifetimes;
  std::unique_ptr<SharedState> m_state;
  Epoll m_poll;
  std::vector<std::unique_ptr<Connection>> m_byFd;
  std::vector<std::unique_ptr<Connection>> m_closed;  // in this turn
  uint64_t m_nGeneration = 0;
  std::deque<Pending> m_pending;
  std::vector<uint8_t> m_reply;  // the reply being sealed
  uint8_t m_random[4096];        // random session IDs, drawn a block at a time
  size_t m_nRandom = 0;          // bytes of it used
  uint32_t m_dwNow = 0;          // seconds since 1970, once per turn
  size_t m_nAnswered = 0, m_nBad = 0;
};

}  // namespace bench::limit
