#include "ExchangeFixture.h"

namespace srvtest {

Login SampleLogin(uint32_t dwUin, const std::string& strKey) {
  Login l;
  l.dwUin = dwUin;
  const Bytes k = Hex(strKey);
  std::copy(k.begin(), k.end(), l.LoginKey.begin());
  const std::string signature = "GAME-SIG-" + std::to_string(dwUin);  // as in the sample file
  l.GameSignature.assign(signature.begin(), signature.end());
  return l;
}

void ExchangeFixture::SetUp() {
  std::string error;
  ASSERT_TRUE(authsrv::LoadAccounts(SRVTEST_SAMPLES "/accounts.ini", m_accounts, error)) << error;
}

authsrv::Outcome ExchangeFixture::Handle(const Bytes& packet) {
  m_lastRequest = packet;
  authsrv::Outcome out = m_exchange.Handle(packet);
  for (const std::string& line : out.lstLog) m_strLog += line + "\n";
  return out;
}

Reply ExchangeFixture::Expect(const authsrv::Outcome& out, const Login& login) {
  Reply r;
  EXPECT_FALSE(out.bClose) << m_strLog;
  EXPECT_TRUE(ReadReply(out.Reply, m_lastRequest, login, r)) << m_strLog;
  return r;
}

}  // namespace srvtest
