// The exchange over the sample accounts, with an in-process store on a hand-set clock: a test
// sends request packets one at a time, reads the replies as a client would and keeps the log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ManualClock.h"
#include "TestClient.h"
#include "server/exchange/Exchange.h"
#include "server/store/MemoryStore.h"

namespace srvtest {

// A sample account other than 10001 (login key as hex digits); its game signature is the one of
// the sample file.
Login SampleLogin(uint32_t dwUin, const std::string& strKey);
inline Login SampleLogin10002() { return SampleLogin(10002, "0F0E0D0C0B0A09080706050403020100"); }

class ExchangeFixture : public ::testing::Test {
 protected:
  explicit ExchangeFixture(const authsrv::AccountLimits& limits = authsrv::AccountLimits(),
                           const authsrv::RefusalCodes& codes = authsrv::RefusalCodes(),
                           authsrv::Exchange::Random random = authsrv::Exchange::RandomSessionIds)
      : m_store(limits, m_clock),
        m_exchange(m_accounts, m_faults, m_store, m_clock, codes, std::move(random)) {}

  void SetUp() override;

  // One packet through the exchange, its log lines and the packet kept.
  authsrv::Outcome Handle(const Bytes& packet);
  authsrv::Outcome Send(const Login& login, const Bytes& body) { return Handle(Packet(login, body)); }
  // The reply of an outcome to the packet handled last, deciphered (a failed expectation when
  // there is none).
  Reply Expect(const authsrv::Outcome& out, const Login& login);
  // Request 308 and its reply 309.
  Reply Ask(const Login& login) { return Expect(Send(login, Body308(login.dwUin)), login); }
  // Request 310 for the session of a reply 309 and its reply 311.
  Reply Answer(const Login& login, const Reply& info, const std::vector<Bytes>& items) {
    return Expect(Send(login, Answer310(login, info, items)), login);
  }
  Bytes Answer310(const Login& login, const Reply& info, const std::vector<Bytes>& items) {
    return Body310(login.dwUin, info.ushSourceId, info.ushDestinationId, items);
  }

  authsrv::AccountTable m_accounts;
  authsrv::FaultPlan m_faults;
  ManualClock m_clock;
  authsrv::MemoryStore m_store;
  authsrv::Exchange m_exchange;
  Login m_l10001 = SampleLogin10001();
  std::string m_strLog;
  Bytes m_lastRequest;
};

}  // namespace srvtest
