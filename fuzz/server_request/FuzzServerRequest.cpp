// Arbitrary bytes into the server's request handling. The first byte picks the way in:
// even, the bytes are a whole packet for the exchange (frame, account, cipher, body);
// odd, they are a deciphered body, sealed with a known account's key so that the body
// parser and the answer checks behind it are reached as well.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "server/accounts/Accounts.h"
#include "server/codec/Crypto.h"
#include "server/exchange/Exchange.h"
#include "server/store/MemoryStore.h"

namespace {

const char kAccounts[] =
    "[10001]\n"
    "login_key = 00112233445566778899AABBCCDDEEFF\n"
    "game_signature = 4142\n"
    "spp_key = 01020304\n"
    "item1.type = questions\nitem1.q1.id = 101\nitem1.q1.text = Q\nitem1.q1.answer = A\n"
    "item2.type = texts\nitem2.text1 = T\nitem2.answer = B\n"
    "item3.type = card\nitem3.rows = 1\nitem3.columns = 2\nitem3.coordinate = A1\nitem3.answer = 12\n"
    "item4.type = raw\nitem4.data = 00\nitem4.answer_data = 01\n"
    "item5.type = pair\nitem5.text1 = x\n";

// A second per input, so what the store remembers of the inputs lapses as it would in a server.
struct InputClock : authsrv::Clock {
  uint64_t nMs = 0;
  uint64_t SteadyMs() override { return nMs; }
  uint32_t WallSeconds() override { return static_cast<uint32_t>(nMs / 1000); }
};

struct World {
  authsrv::AccountTable accounts;
  authsrv::FaultPlan faults;
  InputClock clock;
  authsrv::MemoryStore store{authsrv::AccountLimits(), clock};
  authsrv::Exchange exchange{accounts, faults, store, clock};
  World() {
    std::istringstream in(kAccounts);
    std::string error;
    if (!authsrv::ParseAccounts(in, "fuzz", accounts, error)) __builtin_trap();
  }
};

// A request frame of account 10001 around the body, sealed with its request key.
std::vector<uint8_t> Seal10001(const uint8_t* data, size_t size) {
  static const auto key = authsrv::DeriveKey("Hex:00112233445566778899AABBCCDDEEFF", "request");
  const std::vector<uint8_t> sealed = authsrv::Seal(key, std::vector<uint8_t>(data, data + size));
  static const uint8_t kHead[] = {0,    0,    0, 7, 0x0B, 0,    0, 0, 0,   1,
                                  0xFF, 0xFF, 0, 0, 0x27, 0x11, 1, 2, 'A', 'B'};
  std::vector<uint8_t> p(sizeof kHead + sealed.size());
  std::copy(kHead, kHead + sizeof kHead, p.begin());
  std::copy(sealed.begin(), sealed.end(), p.begin() + sizeof kHead);
  p[0] = static_cast<uint8_t>(p.size() >> 8);
  p[1] = static_cast<uint8_t>(p.size());
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  if (size == 0 || size > 60000) return 0;
  world.clock.nMs += 1000;
  const bool bBody = data[0] & 1;
  const std::vector<uint8_t> packet =
      bBody ? Seal10001(data + 1, size - 1) : std::vector<uint8_t>(data + 1, data + size);
  const authsrv::Outcome out = world.exchange.Handle(packet);
  // Whatever came in, the server either closes or sends one whole frame.
  if (!out.bClose && (out.Reply.size() < 18 + authsrv::kSealOverhead ||
                      static_cast<size_t>(out.Reply[0] << 8 | out.Reply[1]) != out.Reply.size()))
    __builtin_trap();
  return 0;
}
