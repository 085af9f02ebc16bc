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
  ASSERT_TRUE(authsrv::LoadAccounts(SRVTEST_SAMPLES "/accounts.ini", accounts, error)) << error;
}

authsrv::Outcome ExchangeFixture::Handle(const Bytes& packet) {
  lastRequest = packet;
  authsrv::Outcome out = exchange.Handle(packet);
  for (const std::string& line : out.lstLog) log += line + "\n";
  return out;
}

Reply ExchangeFixture::Expect(const authsrv::Outcome& out, const Login& login) {
  Reply r;
  EXPECT_FALSE(out.bClose) << log;
  EXPECT_TRUE(ReadReply(out.Reply, lastRequest, login, r)) << log;
  return r;
}

}  // namespace srvtest
