// The bytes for nonces and session IDs: no draw hands out bytes another has had, across the
// refills of a buffer and in draws larger than one.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "server/codec/NonceBytes.h"

using authsrv::DrawNonceBytes;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Draw(size_t n) {
  Bytes b(n);
  EXPECT_TRUE(DrawNonceBytes(b.data(), n));
  return b;
}

}  // namespace

TEST(NonceBytes, NoDrawRepeatsAnother) {
  struct Case {
    const char* lpszName;
    size_t nDraw;
    int nDraws;  // enough to pass several refills of a 4 KiB buffer
  };
  const Case cases[] = {
      {"nonces", 12, 2000},
      {"draws that end across a refill", 4095, 6},
      {"draws larger than the buffer", 10000, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszName);
    std::set<Bytes> seen;
    // Every 12-byte piece of every draw, so a buffer handed out again shows at any offset.
    for (int i = 0; i < c.nDraws; ++i) {
      const Bytes b = Draw(c.nDraw);
      for (size_t at = 0; at + 12 <= b.size(); at += 12)
        EXPECT_TRUE(seen.insert(Bytes(b.begin() + at, b.begin() + at + 12)).second)
            << "draw " << i << " at " << at;
    }
  }
}
