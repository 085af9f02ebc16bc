// A small HTTP/1.1 listener for scrapers, a second acceptor on the server's own I/O context:
// GET /metrics answers 200 with the page, another path 404, another method 405, a request line
// it cannot read 400. It reads at most kMaxRequestBytes of request line and headers (more gets
// 431), a connection is closed at the read deadline whatever it is doing (run by the
// housekeeping delayer, so tests drive it), at most kMaxScrapes connections are open at once (one more is
// closed on accept), and every answer closes its connection. Nothing of the request goes back into an answer.
// The page function runs on the I/O thread, so it may read what the server counts. The listener outlives no
// part of the context; its connections may outlive it (they share their state) until the context drops their
// handlers.
#pragma once

#include <stddef.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include "server/store/Delayer.h"

namespace authsrv {

class HttpListener {
 public:
  enum : size_t { kMaxRequestBytes = 8192, kMaxScrapes = 8 };
  static constexpr std::chrono::milliseconds kReadDeadline{5000};
  using PageFn = std::function<std::string()>;

  HttpListener(asio::io_context& io, Delayer& housekeeping, PageFn page);
  ~HttpListener();
  HttpListener(const HttpListener&) = delete;
  HttpListener& operator=(const HttpListener&) = delete;

  // Binds and starts accepting; false with a message naming the address.
  bool Listen(const asio::ip::tcp::endpoint& endpoint, std::string& error);
  asio::ip::tcp::endpoint LocalEndpoint() const;

  struct Shared;  // what its connections share with it

 private:
  void Accept();

  asio::ip::tcp::acceptor m_acceptor;
  std::shared_ptr<Shared> m_pShared;
};

}  // namespace authsrv
