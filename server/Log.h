// The server's log: one line per event of an exchange, each written whole and flushed, so a
// test or script reading the output sees it at once. Lines never carry a login key, key text,
// game signature, signature key or answer.
#pragma once

#include <functional>
#include <mutex>
#include <string>

namespace authsrv {

class Log {
 public:
  using Sink = std::function<void(const std::string&)>;  // takes a whole line, '\n' included

  explicit Log(Sink sink) : sink(std::move(sink)) {}
  static Log ToStdout();

  // The line as given.
  void Raw(const std::string& text);
  // The line after the local time.
  void Line(const std::string& text);

 private:
  std::mutex lock;
  Sink sink;
};

}  // namespace authsrv
