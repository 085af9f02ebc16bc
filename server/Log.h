// The server's log: one line per happening, each written whole and flushed with the others of
// its event, so a test or script reading the output sees them at once. Lines never carry a login key, key text,
// game signature, signature key or answer.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace authsrv {

class Log {
 public:
  using Sink = std::function<void(const std::string&)>;  // takes whole lines, each with its '\n'

  explicit Log(Sink sink) : sink(std::move(sink)) {}
  static Log ToStdout();

  // The line as given.
  void Raw(const std::string& text);
  // The line after the local time.
  void Line(const std::string& text);
  // The lines of one event, each after the same local time, handed to the sink at once (one
  // write for all of them); nothing for none.
  void Lines(const std::vector<std::string>& lstText);

 private:
  std::mutex lock;
  Sink sink;
};

}  // namespace authsrv
