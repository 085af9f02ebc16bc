// The connection table on its own: which connection gives way for a new one, and how peers are
// counted (an IPv6 peer by its /64).
#include <gtest/gtest.h>

#include "server/net/ConnectionTable.h"

using authsrv::Connection;
using authsrv::ConnectionTable;
using Standing = ConnectionTable::Standing;

namespace {

// The table never calls a connection: any distinct pointers serve.
Connection* Fake(int n) { return reinterpret_cast<Connection*>(static_cast<uintptr_t>(0x1000 + 16 * n)); }

asio::ip::address Address(const char* psz) { return asio::ip::make_address(psz); }

}  // namespace

TEST(ConnectionTable, PeersAreCountedByAddressOrIpv6Block) {
  struct Case {
    const char* pszA;
    const char* pszB;
    bool bSameGroup;
  };
  const Case cases[] = {
      {"192.0.2.1", "192.0.2.1", true},
      {"192.0.2.1", "192.0.2.2", false},
      {"2001:db8:1:2::1", "2001:db8:1:2:ffff:ffff:ffff:ffff", true},
      {"2001:db8:1:2::1", "2001:db8:1:3::1", false},
      {"::ffff:192.0.2.1", "192.0.2.1", true},
      {"::ffff:192.0.2.1", "::ffff:192.0.2.2", false},
  };
  for (const Case& c : cases) {
    ConnectionTable table;
    table.Add(Fake(1), Address(c.pszA));
    table.Add(Fake(2), Address(c.pszB));
    EXPECT_EQ(table.CountOf(Address(c.pszA)), c.bSameGroup ? 2u : 1u) << c.pszA << " " << c.pszB;
    EXPECT_EQ(table.Count(), 2u);
  }
  EXPECT_EQ(ConnectionTable::DescribeGroup(ConnectionTable::GroupOf(Address("2001:db8:1:2:3:4:5:6"))),
            "2001:db8:1:2::/64");
  EXPECT_EQ(ConnectionTable::DescribeGroup(ConnectionTable::GroupOf(Address("::ffff:10.0.0.1"))), "10.0.0.1");
}

TEST(ConnectionTable, KeylessFirstThenIdleWithoutASessionThenNone) {
  ConnectionTable table;
  const auto peer = Address("192.0.2.1"), other = Address("192.0.2.9");
  const auto session = table.Add(Fake(1), peer);
  table.SetStanding(session, Standing::InSession);
  table.SetIdle(session, true);
  const auto answered = table.Add(Fake(2), peer);
  table.SetStanding(answered, Standing::Answered);
  table.SetIdle(answered, true);
  const auto keylessReading = table.Add(Fake(3), peer);
  const auto keylessIdle = table.Add(Fake(4), other);
  table.SetIdle(keylessIdle, true);

  EXPECT_EQ(table.ToGiveWay(), Fake(3)) << "the oldest without a valid request, even inside a frame";
  EXPECT_EQ(table.ToGiveWayOf(other), Fake(4)) << "of its own peer";
  table.Remove(keylessReading);
  EXPECT_EQ(table.ToGiveWay(), Fake(4));
  EXPECT_EQ(table.ToGiveWayOf(peer), Fake(2))
      << "no keyless one of this peer: the idle one without a session";
  table.Remove(keylessIdle);
  EXPECT_EQ(table.ToGiveWay(), Fake(2));
  table.SetIdle(answered, false);  // a frame of its own begins
  EXPECT_EQ(table.ToGiveWay(), nullptr) << "a player between reply 309 and request 310 never gives way";

  // Idle ones go in the order they became idle, however long they have been open.
  const auto later = table.Add(Fake(5), peer);
  table.SetStanding(later, Standing::Answered);
  table.SetIdle(later, true);
  table.SetIdle(answered, true);
  EXPECT_EQ(table.ToGiveWay(), Fake(5));
  // Its session used up by a 310, a player is one like any other.
  table.SetStanding(session, Standing::Answered);
  table.SetIdle(session, false);
  table.SetIdle(session, true);
  table.Remove(later);
  EXPECT_EQ(table.ToGiveWay(), Fake(2));
  table.Remove(answered);
  EXPECT_EQ(table.ToGiveWay(), Fake(1));
  table.Remove(session);
  EXPECT_EQ(table.Count(), 0u);
  EXPECT_EQ(table.CountOf(peer), 0u);
}
