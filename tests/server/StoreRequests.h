// Requests for a store as the exchange makes them, with the reply of each outcome told apart
// by its result code, so that a test sees which outcome a store chose.
#pragma once

#include <gtest/gtest.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "server/store/Store.h"

namespace srvtest {

enum : uint32_t { kOpened = 1, kRefused = 2, kLocked = 3, kThrottled = 4, kReplayed = 5, kVerified = 0 };

// A nonce told apart by its number.
authsrv::Nonce NonceNo(uint32_t n);

authsrv::Request308 Ask(uint32_t dwUin, uint32_t nNonce, uint32_t dwTimestamp, std::vector<uint16_t> candidates,
                        bool bMayOpen = true);
// The answers as sent are "right" or "wrong" unless given.
authsrv::Request310 Answer(uint32_t dwUin, uint32_t nNonce, uint32_t dwTimestamp, uint16_t ushId, bool bRight,
                           bool bMayUse = true, const std::string& strAnswers = std::string());

// The decisions of one store, each request with a nonce of its own unless a test gives one.
class Decider {
 public:
  explicit Decider(authsrv::Store& store) : store(store) {}
  authsrv::Decision Decide(const authsrv::Request308& q) { return Run(q); }
  authsrv::Decision Decide(const authsrv::Request310& q) { return Run(q); }
  // A fresh request 308 of the UIN at timestamp 1000; the ID it opened, or 0.
  uint16_t Open(uint32_t dwUin, std::vector<uint16_t> candidates) {
    const authsrv::Decision d = Decide(Ask(dwUin, ++nNonce, 1000, std::move(candidates)));
    return d.state == authsrv::Decision::State::Opened ? d.reply.ushSourceId : 0;
  }
  authsrv::Decision Use(uint32_t dwUin, uint16_t ushId, bool bRight, const std::string& strAnswers = std::string()) {
    return Decide(Answer(dwUin, ++nNonce, 1000, ushId, bRight, true, strAnswers));
  }
  uint32_t nNonce = 1000;

 private:
  template <class Q>
  authsrv::Decision Run(const Q& q) {
    authsrv::Decision d;
    std::string error;
    EXPECT_TRUE(store.Decide(q, d, error)) << error;
    return d;
  }
  authsrv::Store& store;
};

}  // namespace srvtest
