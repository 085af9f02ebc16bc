// Runs an action after a delay on the server's I/O thread. The server uses it for late and
// split replies, the Redis store for its time-outs; tests put a hand-driven one in its place,
// so no test waits on a clock.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

namespace authsrv {

class Delayer {
 public:
  virtual ~Delayer() = default;
  virtual void After(std::chrono::milliseconds delay, std::function<void()> action) = 0;
};

class TimerDelayer : public Delayer {
 public:
  explicit TimerDelayer(asio::io_context& io) : m_io(io) {}
  void After(std::chrono::milliseconds delay, std::function<void()> action) override {
    auto timer = std::make_shared<asio::steady_timer>(m_io, delay);
    // The timer lives in its own handler until it fires or the I/O context stops.
    timer->async_wait([timer, action = std::move(action)](const std::error_code& ec) {
      if (!ec) action();
    });
  }

 private:
  asio::io_context& m_io;
};

}  // namespace authsrv
