// The server's log: lines go out at once, or, inside a batch, together when the last batch
// ends, in the order they came; a flush hands out what is held at once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ManualClock.h"
#include "server/net/Log.h"
#include "server/net/RepeatLimiter.h"

using authsrv::Log;

namespace {

// What one sink call got, the local time taken off each line.
std::string Unstamped(const std::string& lines) {
  std::string out;
  for (size_t at = 0; at < lines.size();) {
    const size_t end = lines.find('\n', at);
    out += lines.substr(at + 13, end - at - 13) + "|";  // "HH:MM:SS.mmm "
    at = end + 1;
  }
  return out;
}

}  // namespace

TEST(Log, LinesOfABatchGoOutTogetherWhenTheLastBatchEnds) {
  struct Case {
    const char* pszName;
    std::function<void(Log&)> write;
    std::vector<std::string> calls;  // what each call of the sink got, in turn
  };
  const Case cases[] = {
      {"no batch: each line at once",
       [](Log& log) {
         log.Line("a");
         log.Line("b");
       },
       {"a|", "b|"}},
      {"one batch",
       [](Log& log) {
         const Log::Batch batch(log);
         log.Line("a");
         log.Line("b");
       },
       {"a|b|"}},
      {"an inner batch ends inside the outer one",
       [](Log& log) {
         const Log::Batch outer(log);
         log.Line("a");
         {
           const Log::Batch inner(log);
           log.Line("b");
         }
         log.Line("c");
       },
       {"a|b|c|"}},
      {"a flush inside a batch",
       [](Log& log) {
         const Log::Batch batch(log);
         log.Line("a");
         log.Flush();
         log.Line("b");
       },
       {"a|", "b|"}},
      {"a batch without lines writes nothing", [](Log& log) { const Log::Batch batch(log); }, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> calls;
    Log log([&](const std::string& lines) { calls.push_back(Unstamped(lines)); });
    c.write(log);
    EXPECT_EQ(calls, c.calls) << c.pszName;
  }
}

namespace {

// A repeat limiter over a log whose lines the test keeps, the local time taken off.
struct Limited {
  Limited() : log([this](const std::string& lines) { written += Unstamped(lines); }), limiter(log, clock) {}
  srvtest::ManualClock clock;
  std::string written;
  Log log;
  authsrv::RepeatLimiter limiter;
};

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(RepeatLimiter, TenOfAKindASecondThenOneLineForTheRest) {
  Limited l;
  for (int i = 1; i <= 25; ++i)
    l.limiter.Line("#" + std::to_string(i) + " connected from 10.0.0." + std::to_string(i) + ":5");
  l.limiter.Line("#99 closed by the client");
  EXPECT_EQ(Count(l.written, "connected from"), 10u) << l.written;
  EXPECT_EQ(Count(l.written, "#99 closed by the client|"), 1u) << "another kind: " << l.written;
  l.clock.AdvanceMs(999);
  l.limiter.Flush();
  EXPECT_EQ(Count(l.written, "connected from"), 10u) << "held within the second";
  l.clock.AdvanceMs(1);
  l.limiter.Flush();
  EXPECT_NE(l.written.find("#25 connected from 10.0.0.25:5 ... 14 more like it|"), std::string::npos)
      << l.written;

  // A flood goes on: one line a second stands for it; a single line held is written as it was.
  l.written.clear();
  for (int i = 0; i < 2000; ++i) l.limiter.Line("#7 connected from 10.0.0.7:5");
  l.clock.AdvanceSeconds(1);
  l.limiter.Flush();
  EXPECT_EQ(l.written, "#7 connected from 10.0.0.7:5 ... 1,999 more like it|");
  l.written.clear();
  l.limiter.Line("#8 connected from 10.0.0.8:5");
  l.clock.AdvanceSeconds(1);
  l.limiter.Flush();
  EXPECT_EQ(l.written, "#8 connected from 10.0.0.8:5|") << "the second window held one line";
  l.written.clear();
  l.clock.AdvanceSeconds(1);
  l.limiter.Flush();
  for (int i = 0; i < 10; ++i) l.limiter.Line("#9 connected from 10.0.0.9:5");
  EXPECT_EQ(Count(l.written, "connected from"), 10u) << "a quiet second: a new window with its ten";
}

TEST(RepeatLimiter, KindsAreBoundedInNumber) {
  Limited l;
  // Texts that differ before any digit are kinds of their own, up to the bound.
  std::string suffix;
  for (int i = 0; i < 3 * authsrv::RepeatLimiter::kMaxKinds; ++i) {
    suffix += i % 2 ? "a" : "b";
    for (int k = 0; k < 20; ++k) l.limiter.Line("kind " + suffix);
  }
  const size_t nLines = Count(l.written, "|");
  EXPECT_LE(nLines, size_t(authsrv::RepeatLimiter::kMaxKinds + 1) * authsrv::RepeatLimiter::kBurst);
}

TEST(RepeatLimiter, CountsWithTheirThousandsApart) {
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {4211, "4,211"}, {1234567, "1,234,567"}, {100000, "100,000"}};
  for (const auto& c : cases) EXPECT_EQ(authsrv::WithThousands(c.first), c.second);
}
