// The server's log: lines go out at once, or, inside a batch, together when the last batch
// ends, in the order they came; a flush hands out what is held at once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "server/Log.h"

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
         { const Log::Batch inner(log); log.Line("b"); }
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
