// Fault rules and their counting, and listen addresses.
#include <gtest/gtest.h>

#include "server/exchange/Fault.h"
#include "server/net/Server.h"

using namespace authsrv;

TEST(FaultRules, ParseModeArgumentCommandAndCount) {
  struct Case {
    const char* pszSpec;
    FaultMode mode;
    uint32_t nArg;
    uint16_t ushCommand;
    int nRemaining;
  };
  // A rule without an x count parses to nRemaining -1, no limit. A bare split gets the argument 1,
  // while split:0 keeps its 0.
  const Case cases[] = {
      {"never@308", FaultMode::Never, 0, 308, -1},   {"late:250@310x3", FaultMode::Late, 250, 310, 3},
      {"close:0@308", FaultMode::Close, 0, 308, -1}, {"garbage@310x1", FaultMode::Garbage, 0, 310, 1},
      {"tamper@310", FaultMode::Tamper, 0, 310, -1}, {"refuse@308", FaultMode::Refuse, 0, 308, -1},
      {"split@308", FaultMode::Split, 1, 308, -1},   {"split:0@310", FaultMode::Split, 0, 310, -1},
  };
  for (const Case& c : cases) {
    FaultRule r;
    std::string error;
    ASSERT_TRUE(ParseFaultRule(c.pszSpec, r, error)) << c.pszSpec << ": " << error;
    EXPECT_EQ(r.fault.mode, c.mode) << c.pszSpec;
    EXPECT_EQ(r.fault.nArg, c.nArg) << c.pszSpec;
    EXPECT_EQ(r.ushCommand, c.ushCommand) << c.pszSpec;
    EXPECT_EQ(r.nRemaining, c.nRemaining) << c.pszSpec;
  }
  // Late needs a number and tamper takes none; a count of 0 is refused, and so is a mode in
  // capitals. Since close:0 parses above, close:5000000 fails for its size.
  for (const char* bad : {"", "never", "never@", "@308", "never@311", "late@308", "late:x@308", "late:-1@308",
                          "tamper:1@310", "never@308x", "never@308x0", "close:5000000@308", "NEVER@308"}) {
    // Both are fresh for each text, so a message left from the one before cannot pass the check
    // for a non-empty error.
    FaultRule r;
    std::string error;
    EXPECT_FALSE(ParseFaultRule(bad, r, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(FaultRules, CountedRulesSpoilOnlyTheFirstRequests) {
  FaultPlan plan;
  FaultRule never, tamper;
  std::string error;
  ASSERT_TRUE(ParseFaultRule("never@308x2", never, error));
  ASSERT_TRUE(ParseFaultRule("tamper@310", tamper, error));
  ASSERT_TRUE(plan.Add(never, error));
  ASSERT_TRUE(plan.Add(tamper, error));
  // The refused rule must not add to the first one's count: 308 still meets Never twice, then
  // None.
  EXPECT_FALSE(plan.Add(never, error)) << "one rule per command";
  EXPECT_EQ(plan.Take(308).mode, FaultMode::Never);
  EXPECT_EQ(plan.Take(310).mode, FaultMode::Tamper);
  EXPECT_EQ(plan.Take(308).mode, FaultMode::Never);
  EXPECT_EQ(plan.Take(308).mode, FaultMode::None);
  EXPECT_EQ(plan.Take(308).mode, FaultMode::None);
  // Having no count, this rule never runs out, and the 308 rule being used up does not touch it.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(plan.Take(310).mode, FaultMode::Tamper);
}

TEST(ListenAddress, LiteralsNamesAndFaults) {
  struct Case {
    const char* pszText;
    const char* pszFormatted;  // null: rejected
  };
  // The port follows the last colon, so ::1:80 is address ::1 with port 80 and is written back
  // with brackets. 65536 is one more than a 16-bit port can hold.
  const Case cases[] = {
      {"127.0.0.1:8601", "127.0.0.1:8601"},
      {"0.0.0.0:0", "0.0.0.0:0"},
      {"[::1]:8601", "[::1]:8601"},
      {"::1:80", "[::1]:80"},
      {"127.0.0.1", nullptr},
      {"127.0.0.1:", nullptr},
      {":8601", nullptr},
      {"127.0.0.1:65536", nullptr},
      {"127.0.0.1:8x", nullptr},
  };
  for (const Case& c : cases) {
    asio::ip::tcp::endpoint e;
    std::string error;
    const bool ok = ParseEndpoint(c.pszText, e, error);
    EXPECT_EQ(ok, c.pszFormatted != nullptr) << c.pszText << ": " << error;
    // The check above does not end the test on failure, so a text wrongly accepted would otherwise
    // reach the comparison with a null pointer.
    if (ok && c.pszFormatted) {
      EXPECT_EQ(FormatEndpoint(e), c.pszFormatted);
    }
  }
  asio::ip::tcp::endpoint local;
  std::string error;
  ASSERT_TRUE(ParseEndpoint("localhost:0", local, error)) << error;
  EXPECT_TRUE(local.address().is_loopback());
}
