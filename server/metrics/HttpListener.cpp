#include "server/metrics/HttpListener.h"

#include <array>

#include <asio/write.hpp>

namespace authsrv {

struct HttpListener::Shared {
  Delayer& housekeeping;
  PageFn page;
  size_t nOpen = 0;
  bool bListening = true;
};

namespace {

const char kEnd[] = "\r\n\r\n";
const std::chrono::milliseconds kAcceptPause(100);

std::string Answer(const char* pszStatus, const char* pszType, const std::string& body,
                   const char* pszMore = "") {
  return std::string("HTTP/1.1 ") + pszStatus + "\r\nContent-Type: " + pszType +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + pszMore +
         "Connection: close\r\n\r\n" + body;
}

std::string Plain(const char* pszStatus) {
  return Answer(pszStatus, "text/plain; charset=utf-8", std::string(pszStatus) + "\n");
}

// The answer to a request whose line and headers are whole; only its request line counts.
std::string Respond(const std::string& request, const HttpListener::PageFn& page) {
  const std::string line = request.substr(0, request.find("\r\n"));
  const size_t sp1 = line.find(' '), sp2 = line.find(' ', sp1 + 1);
  if (sp1 == std::string::npos || sp2 == std::string::npos) return Plain("400 Bad Request");
  const std::string version = line.substr(sp2 + 1);
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return Plain("400 Bad Request");
  if (line.compare(0, sp1, "GET") != 0)
    return Answer("405 Method Not Allowed", "text/plain; charset=utf-8", "405 Method Not Allowed\n",
                  "Allow: GET\r\n");
  const std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  if (target.substr(0, target.find('?')) != "/metrics") return Plain("404 Not Found");
  return Answer("200 OK", "text/plain; version=0.0.4; charset=utf-8", page());
}

// One scrape connection: reads the request, answers, closes. Holds itself through its handlers.
class Scrape : public std::enable_shared_from_this<Scrape> {
 public:
  Scrape(asio::ip::tcp::socket socket, std::shared_ptr<HttpListener::Shared> shared)
      : m_socket(std::move(socket)), m_pShared(std::move(shared)) {
    ++this->m_pShared->nOpen;
  }

  void Start() {
    std::weak_ptr<Scrape> weak = shared_from_this();
    m_pShared->housekeeping.After(HttpListener::kReadDeadline, [weak] {
      if (auto self = weak.lock()) self->Close();
    });
    Read();
  }

 private:
  void Read() {
    auto self = shared_from_this();
    m_socket.async_read_some(asio::buffer(m_chunk), [self](const std::error_code& ec, size_t n) {
      if (ec) return self->Close();
      self->Took(n);
    });
  }

  void Took(size_t n) {
    // Only the bytes that can still fit are kept: one past the bound tells a request too long.
    const size_t nSearchFrom = m_strRequest.size() < 3 ? 0 : m_strRequest.size() - 3;
    m_strRequest.append(m_chunk.data(),
                        std::min(n, HttpListener::kMaxRequestBytes + 1 - m_strRequest.size()));
    const size_t nEnd = m_strRequest.find(kEnd, nSearchFrom);
    if (nEnd != std::string::npos && nEnd + 4 <= HttpListener::kMaxRequestBytes)
      return Send(Respond(m_strRequest, m_pShared->page));
    if (m_strRequest.size() > HttpListener::kMaxRequestBytes)
      return Send(Plain("431 Request Header Fields Too Large"));
    Read();
  }

  void Send(std::string text) {
    auto self = shared_from_this();
    auto bytes = std::make_shared<std::string>(std::move(text));
    asio::async_write(m_socket, asio::buffer(*bytes),
                      [self, bytes](const std::error_code&, size_t) { self->Close(); });
  }

  // Frees its place under the cap at once, before its handlers have ended.
  void Close() {
    if (m_bClosed) return;
    m_bClosed = true;
    --m_pShared->nOpen;
    std::error_code ec;
    m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    m_socket.close(ec);
  }

  asio::ip::tcp::socket m_socket;
  std::shared_ptr<HttpListener::Shared> m_pShared;
  std::array<char, 2048> m_chunk;
  std::string m_strRequest;
  bool m_bClosed = false;
};

}  // namespace

HttpListener::HttpListener(asio::io_context& io, Delayer& housekeeping, PageFn page)
    : m_acceptor(io), m_pShared(std::make_shared<Shared>(Shared{housekeeping, std::move(page)})) {}

HttpListener::~HttpListener() { m_pShared->bListening = false; }

bool HttpListener::Listen(const asio::ip::tcp::endpoint& endpoint, std::string& error) {
  std::error_code ec;
  m_acceptor.open(endpoint.protocol(), ec);
#ifndef _WIN32
  // A restart binds again past the last run's closing connections. (On Windows the option
  // would let another program take the port.)
  if (!ec) m_acceptor.set_option(asio::socket_base::reuse_address(true), ec);
#endif
  if (!ec) m_acceptor.bind(endpoint, ec);
  if (!ec) m_acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  Accept();
  return true;
}

asio::ip::tcp::endpoint HttpListener::LocalEndpoint() const {
  std::error_code ec;
  return m_acceptor.local_endpoint(ec);
}

void HttpListener::Accept() {
  std::shared_ptr<Shared> s = m_pShared;
  m_acceptor.async_accept([this, s](const std::error_code& ec, asio::ip::tcp::socket socket) {
    if (!s->bListening || ec == asio::error::operation_aborted) return;
    if (ec) {
      // Out of descriptors, say: the connection stays in the backlog, so trying again at once
      // would spin on the server's thread.
      s->housekeeping.After(kAcceptPause, [this, s] {
        if (s->bListening) Accept();
      });
      return;
    }
    if (s->nOpen < kMaxScrapes) std::make_shared<Scrape>(std::move(socket), s)->Start();
    Accept();
  });
}

}  // namespace authsrv
