/*
 * Gives network tests two TCP peers: one that accepts clients and records what they do, and one
 * that listens without ever accepting. LoopbackServer runs its sockets on a thread of its own, to
 * which the test's calls post their work; its handlers record under m_mutex what the test then
 * reads or waits for. SilentServer stays on the calling thread and fills its listen queue until a
 * further connect hangs. In both, a failed setup leaves the port at 0.
 */
#include "LoopbackServer.h"

#include <array>
#include <asio/post.hpp>
#include <asio/write.hpp>
#include <chrono>
#include <future>

namespace fwtest {

using asio::ip::tcp;

LoopbackServer::LoopbackServer(const char* lpszAddress)
    : m_work(asio::make_work_guard(m_io)), m_acceptor(m_io) {
  asio::error_code ec;
  tcp::endpoint endpoint(asio::ip::make_address(lpszAddress, ec), 0);
  if (!ec) m_acceptor.open(endpoint.protocol(), ec);
  if (!ec) m_acceptor.bind(endpoint, ec);
  if (!ec) m_acceptor.listen(16, ec);
  if (!ec) m_nPort = m_acceptor.local_endpoint(ec).port();
  if (ec) m_nPort = 0;
  if (m_nPort) Accept();
  // Started even when the setup failed, since the destructor joins it; m_work keeps run() from
  // returning while nothing is pending.
  m_thread = std::thread([this] { m_io.run(); });
}

LoopbackServer::~LoopbackServer() {
  asio::post(m_io, [this] {
    asio::error_code ec;
    m_acceptor.close(ec);
    if (m_latest) m_latest->close(ec);
    m_work.reset();
    m_io.stop();
  });
  m_thread.join();
}

void LoopbackServer::Accept() {
  auto socket = std::make_shared<tcp::socket>(m_io);
  m_acceptor.async_accept(*socket, [this, socket](const asio::error_code& ec) {
    if (ec) return;
    socket->set_option(tcp::no_delay(true));
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // A new client replaces the older one. The closed socket's read ends with operation_aborted
      // after m_latest has changed, so it neither adds "end" nor marks the new client as closed.
      if (m_latest) {
        asio::error_code ignored;
        m_latest->close(ignored);
      }
      m_latest = socket;
      ++m_nAccepted;
      m_bClientClosed = false;
      Note("accept");
    }
    Read(socket);
    Accept();
  });
}

void LoopbackServer::Read(const std::shared_ptr<tcp::socket>& socket) {
  auto buffer = std::make_shared<std::array<char, 4096>>();
  socket->async_read_some(asio::buffer(*buffer),
                          [this, socket, buffer](const asio::error_code& ec, size_t n) {
                            std::lock_guard<std::mutex> lock(m_mutex);
                            if (ec) {
                              if (socket == m_latest) m_bClientClosed = true;
                              if (ec != asio::error::operation_aborted)
                                Note("end");  // not the server's own close
                              return;
                            }
                            m_received.append(buffer->data(), n);
                            asio::post(m_io, [this, socket] { Read(socket); });
                          });
}

// The caller must hold m_mutex. The words build up one text, such as "accept end".
void LoopbackServer::Note(const char* lpszWhat) {
  m_seen += (m_seen.empty() ? "" : " ") + std::string(lpszWhat);
  m_seenChanged.notify_all();
}

std::string LoopbackServer::Seen() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_seen;
}

bool LoopbackServer::WaitUntilSeen(const std::string& strSeen, int nLimitMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // The whole record is compared: a wait for "accept" is not met once it reads "accept end".
  return m_seenChanged.wait_for(lock, std::chrono::milliseconds(nLimitMs), [&] { return m_seen == strSeen; });
}

int LoopbackServer::Accepted() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nAccepted;
}

std::string LoopbackServer::Received() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_received;
}

bool LoopbackServer::ClientClosed() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bClientClosed;
}

void LoopbackServer::Send(const std::string& bytes) {
  asio::post(m_io, [this, bytes] {
    std::shared_ptr<tcp::socket> socket;
    {
      // The lock covers only the copy of the pointer, because the write below can block and the
      // test must still be able to read the record.
      std::lock_guard<std::mutex> lock(m_mutex);
      socket = m_latest;
    }
    asio::error_code ec;
    if (socket) asio::write(*socket, asio::buffer(bytes), ec);
  });
}

void LoopbackServer::CloseClient() {
  asio::post(m_io, [this] {
    std::lock_guard<std::mutex> lock(m_mutex);
    asio::error_code ec;
    // Shuts the connection down but keeps the socket open, unlike ResetClient.
    if (m_latest) m_latest->shutdown(tcp::socket::shutdown_both, ec);
  });
}

void LoopbackServer::ResetClient() {
  std::promise<void> done;
  asio::post(m_io, [this, &done] {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      asio::error_code ec;
      if (m_latest) {
        // Lingering for 0 seconds makes close send a reset instead of an orderly end.
        m_latest->set_option(asio::socket_base::linger(true, 0), ec);
        m_latest->close(ec);
      }
    }
    done.set_value();
  });
  // Keeps done alive until the handler has used it, and the reset is made on return. Called on the
  // server's own thread, this would wait forever.
  done.get_future().wait();
}

SilentServer::SilentServer() : m_acceptor(m_io), m_filler(m_io) {
  asio::error_code ec;
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  m_acceptor.open(endpoint.protocol(), ec);
  if (!ec) m_acceptor.bind(endpoint, ec);
  if (!ec) m_acceptor.listen(0, ec);
  if (!ec) m_filler.connect(m_acceptor.local_endpoint(), ec);
  // The filler's connect can return before the listener has queued it (a loaded machine defers
  // the loopback's last step): until it is queued, the queue still has room for one more.
  if (!ec) m_acceptor.wait(tcp::acceptor::wait_read, ec);
  // Then probe: a connect that still completes found room (the queue's bound is the system's
  // choice) and stays as one more filler; the first that does not shows the queue full.
  bool bFull = false;
  // Each probe has 200 ms. If two complete and the third hangs, two stay as fillers and bFull ends
  // the loop; if all 16 complete, no port is given.
  for (int i = 0; i < 16 && !ec && !bFull; ++i) {
    tcp::socket probe(m_io);
    bool bDone = false;
    asio::error_code probeError;
    probe.async_connect(m_acceptor.local_endpoint(), [&](const asio::error_code& e) {
      bDone = true;
      probeError = e;
    });
    // An io_context that ran out of work stays stopped, and would run nothing more without
    // restart().
    m_io.restart();
    m_io.run_for(std::chrono::milliseconds(200));
    if (bDone && probeError) ec = probeError;
    bFull = !bDone;
    if (bDone && !ec) {
      m_extraFillers.push_back(std::move(probe));
    } else {
      asio::error_code ignored;
      probe.close(ignored);  // cancels a connect still pending
    }
    m_io.restart();
    m_io.poll();  // the cancelled connect's handler runs while what it writes is alive
  }
  if (!ec && bFull) m_nPort = m_acceptor.local_endpoint(ec).port();
  if (ec) m_nPort = 0;
}

uint16_t LoopbackServer::DeadPort() {
  asio::io_context io;
  // This constructor throws on failure, where the servers above give port 0.
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();  // closed again when the acceptor goes
}

}  // namespace fwtest
