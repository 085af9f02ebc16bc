// Requests for a store as the exchange makes them, with the reply of each outcome told apart
// by its result code, so that a test sees which outcome a store chose; and a decider that waits
// for a store's decision, running the I/O context of a store that decides later.
#pragma once

#include <gtest/gtest.h>
#include <stdint.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <asio/io_context.hpp>

#include "server/store/Store.h"

namespace srvtest {

enum : uint32_t { kOpened = 1, kRefused = 2, kLocked = 3, kThrottled = 4, kReplayed = 5, kVerified = 0 };

// A nonce told apart by its number.
authsrv::Nonce NonceNo(uint32_t n);

authsrv::Request308 Ask(uint32_t dwUin, uint32_t nNonce, uint32_t dwTimestamp,
                        std::vector<uint16_t> candidates, bool bMayOpen = true);
// The answers as sent are "right" or "wrong" unless given.
authsrv::Request310 Answer(uint32_t dwUin, uint32_t nNonce, uint32_t dwTimestamp, uint16_t ushId, bool bRight,
                           bool bMayUse = true, const std::string& strAnswers = std::string());

// What a store tells of one request, once it has.
struct Told final : authsrv::DecisionSink {
  void Decided(const authsrv::StoreResult& r) override {
    bTold = true;
    result = r;
  }
  bool bTold = false;
  authsrv::StoreResult result;
};

// The decisions of one store, each request with a nonce of its own unless a test gives one.
class Decider {
 public:
  // pIo: the I/O context the store works on, run until it tells (null: it tells at once).
  explicit Decider(authsrv::Store& store, asio::io_context* pIo = nullptr) : m_store(store), m_pIo(pIo) {}
  authsrv::Decision Decide(const authsrv::Request308& q) { return Run(q); }
  authsrv::Decision Decide(const authsrv::Request310& q) { return Run(q); }
  // A fresh request 308 of the UIN at timestamp 1000; the ID it opened, or 0.
  uint16_t Open(uint32_t dwUin, std::vector<uint16_t> candidates) {
    const authsrv::Decision d = Decide(Ask(dwUin, ++m_nNonce, 1000, std::move(candidates)));
    return d.state == authsrv::Decision::State::Opened ? d.reply.ushSourceId : 0;
  }
  authsrv::Decision Use(uint32_t dwUin, uint16_t ushId, bool bRight,
                        const std::string& strAnswers = std::string()) {
    return Decide(Answer(dwUin, ++m_nNonce, 1000, ushId, bRight, true, strAnswers));
  }
  // The request handed to the store; its decision comes later.
  template <class Q>
  std::shared_ptr<Told> Start(const Q& q) {
    auto told = std::make_shared<Told>();
    m_store.Decide(q, told);
    return told;
  }
  // Runs the I/O context until the store has told (false, and a failed test, after a guard).
  bool Wait(const Told& told) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!told.bTold && m_pIo && std::chrono::steady_clock::now() < giveUp) {
      if (m_pIo->stopped()) m_pIo->restart();
      m_pIo->run_one_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(told.bTold) << "the store never told its decision";
    return told.bTold;
  }
  // True with the decision, or false with why the store could not decide.
  template <class Q>
  bool TryDecide(const Q& q, authsrv::Decision& d, std::string& error) {
    const std::shared_ptr<Told> told = Start(q);
    Wait(*told);
    d = told->result.decision;
    error = told->result.error;
    return told->result.bDecided;
  }
  uint32_t m_nNonce = 1000;

 private:
  template <class Q>
  authsrv::Decision Run(const Q& q) {
    authsrv::Decision d;
    std::string error;
    EXPECT_TRUE(TryDecide(q, d, error)) << error;
    return d;
  }
  authsrv::Store& m_store;
  asio::io_context* m_pIo;
};

}  // namespace srvtest
