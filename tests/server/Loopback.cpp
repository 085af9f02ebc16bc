#include "Loopback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include <asio/connect.hpp>
#include <asio/post.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

namespace srvtest {

namespace {
// Only a guard against a hang; no test depends on it.
const auto kHangGuard = std::chrono::seconds(30);
}  // namespace

void HandDelayer::After(Ms delay, std::function<void()> action) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_lstDelays.push_back(delay);
  if (m_bAuto) asio::post(m_io, std::move(action));
  else m_lstHeld.push_back(Held{delay, std::move(action)});
  m_changed.notify_all();
}

bool HandDelayer::WaitHeld(size_t n) {
  std::unique_lock<std::mutex> hold(m_mutex);
  const bool bHeld = m_changed.wait_for(hold, kHangGuard, [&] { return m_lstHeld.size() >= n; });
  EXPECT_TRUE(bHeld) << n << " delayed actions never came";
  return bHeld;
}

bool HandDelayer::WaitHeldFor(Ms delay) {
  std::unique_lock<std::mutex> hold(m_mutex);
  const bool bHeld = m_changed.wait_for(hold, kHangGuard, [&] {
    return std::any_of(m_lstHeld.begin(), m_lstHeld.end(), [&](const Held& h) { return h.delay == delay; });
  });
  EXPECT_TRUE(bHeld) << "no action delayed by " << delay.count() << " ms came";
  return bHeld;
}

void HandDelayer::RunNext() {
  std::lock_guard<std::mutex> hold(m_mutex);
  ASSERT_FALSE(m_lstHeld.empty());
  asio::post(m_io, std::move(m_lstHeld.front().action));
  m_lstHeld.pop_front();
}

void HandDelayer::RunNext(Ms delay) {
  std::lock_guard<std::mutex> hold(m_mutex);
  auto it = std::find_if(m_lstHeld.begin(), m_lstHeld.end(), [&](const Held& h) { return h.delay == delay; });
  ASSERT_NE(it, m_lstHeld.end()) << "no action delayed by " << delay.count() << " ms";
  asio::post(m_io, std::move(it->action));
  m_lstHeld.erase(it);
}

std::vector<HandDelayer::Ms> HandDelayer::Delays() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_lstDelays;
}

authsrv::ConnectionLimits LoopbackServer::Connections() {
  authsrv::ConnectionLimits c;
  c.nConnectionLimit = 1000;
  return c;
}

LoopbackServer::LoopbackServer(const std::vector<std::string>& faultRules,
                               const authsrv::AccountLimits& limits,
                               const authsrv::ConnectionLimits& connections, const MakeStore& make)
    : m_work(asio::make_work_guard(m_io)),
      m_log([this](const std::string& line) {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_strLog += line;
        ++m_nLogWrites;
        m_changed.notify_all();
      }),
      m_delayer(m_io),
      m_housekeeping(m_io),
      m_pStore(make ? make(m_io, m_housekeeping, m_clock)
                    : std::make_unique<authsrv::MemoryStore>(limits, m_clock)),
      m_exchange(m_accounts, m_faults, *m_pStore, m_clock),
      m_server(m_io, m_exchange, m_log, m_delayer, m_housekeeping, m_clock, connections, m_counters) {
  std::string error;
  EXPECT_TRUE(authsrv::LoadAccounts(SRVTEST_SAMPLES "/accounts.ini", m_accounts, error)) << error;
  for (const std::string& strRule : faultRules) {
    authsrv::FaultRule rule;
    EXPECT_TRUE(authsrv::ParseFaultRule(strRule, rule, error)) << error;
    EXPECT_TRUE(m_faults.Add(rule, error)) << error;
  }
  asio::ip::tcp::endpoint any(asio::ip::make_address("127.0.0.1"), 0);
  EXPECT_TRUE(m_server.Listen(any, error)) << error;
  m_nPort = m_server.LocalEndpoint().port();
  m_thread = std::thread([this] { m_io.run(); });
}

LoopbackServer::~LoopbackServer() {
  m_io.stop();
  m_thread.join();
}

void LoopbackServer::CheckDeadlines() {
  const HandDelayer::Ms every(1000);
  m_housekeeping.WaitHeldFor(every);
  m_housekeeping.RunNext(every);
  m_housekeeping.WaitHeldFor(every);  // the check runs to its end and arms the next one
}

size_t LoopbackServer::BufferedBytes() {
  std::promise<size_t> bytes;
  asio::post(m_io, [&] { bytes.set_value(m_server.BufferedBytes()); });
  return bytes.get_future().get();
}

bool LoopbackServer::WaitFor(const std::function<bool()>& done, const std::string& what) {
  const auto giveUp = std::chrono::steady_clock::now() + kHangGuard;
  for (;;) {
    std::promise<bool> answer;
    asio::post(m_io, [&] { answer.set_value(done()); });
    if (answer.get_future().get()) return true;
    if (std::chrono::steady_clock::now() > giveUp) {
      ADD_FAILURE() << "never " << what;
      return false;
    }
    std::this_thread::yield();
  }
}

bool LoopbackServer::WaitConnections(size_t n) {
  return WaitFor([&] { return m_server.Connections() >= n; }, std::to_string(n) + " connections");
}

bool LoopbackServer::WaitPhase(authsrv::Connection::Phase phase, size_t n) {
  return WaitFor([&] { return m_server.CountIn(phase) >= n; },
                 std::to_string(n) + " connections in phase " + std::to_string(int(phase)));
}

bool LoopbackServer::WaitBuffered(size_t n) {
  return WaitFor([&] { return m_server.BufferedBytes() >= n; },
                 "the server holding " + std::to_string(n) + " bytes of frames");
}

authsrv::Counters LoopbackServer::Counted() {
  std::promise<authsrv::Counters> copy;
  asio::post(m_io, [&] { copy.set_value(m_counters); });
  return copy.get_future().get();
}

bool LoopbackServer::WaitCloses(authsrv::CloseReason reason, uint64_t n) {
  return WaitFor([&] { return m_counters.CloseCounts()[static_cast<size_t>(reason)] >= n; },
                 std::to_string(n) + " closes for reason " + std::to_string(int(reason)));
}

// Relies on the single I/O thread taking posted handlers in order. Work that those handlers queue
// in turn may still be pending.
void LoopbackServer::Settle() { (void)BufferedBytes(); }

std::string LoopbackServer::LogText() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_strLog;
}

size_t LoopbackServer::LogWrites() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_nLogWrites;
}

bool LoopbackServer::WaitLog(const std::string& text) { return WaitLogCount(text, 1); }

bool LoopbackServer::WaitLogCount(const std::string& text, size_t n) {
  std::unique_lock<std::mutex> hold(m_mutex);
  const bool bFound = m_changed.wait_for(hold, kHangGuard, [&] {
    size_t nFound = 0;
    for (size_t at = m_strLog.find(text); at != std::string::npos; at = m_strLog.find(text, at + 1)) ++nFound;
    return nFound >= n;
  });
  hold.unlock();
  // A handler writes its lines before it ends (a close's line before the socket closes): what
  // follows them is done once the I/O thread has run what was queued.
  if (bFound) Settle();
  return bFound;
}

RawClient::RawClient(unsigned short nPort, const char* pszFrom) : m_socket(m_io) {
  m_socket.open(asio::ip::tcp::v4());
  m_socket.bind(asio::ip::tcp::endpoint(asio::ip::make_address(pszFrom), 0));
  m_socket.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), nPort));
}

void RawClient::Send(const Bytes& bytes) { asio::write(m_socket, asio::buffer(bytes)); }

bool RawClient::TrySend(const Bytes& bytes) {
  std::error_code ec;
  asio::write(m_socket, asio::buffer(bytes), ec);
  return !ec;
}

Bytes RawClient::ReadPacket() {
  Bytes packet(2);
  std::error_code ec;
  asio::read(m_socket, asio::buffer(packet), ec);
  if (ec) return {};
  packet.resize(static_cast<size_t>(packet[0] << 8 | packet[1]));
  if (packet.size() < 2) return {};
  asio::read(m_socket, asio::buffer(packet.data() + 2, packet.size() - 2), ec);
  return ec ? Bytes() : packet;
}

Bytes RawClient::ReadToEnd() {
  Bytes all;
  uint8_t chunk[512];
  for (;;) {
    std::error_code ec;
    const size_t n = m_socket.read_some(asio::buffer(chunk), ec);
    all.insert(all.end(), chunk, chunk + n);
    if (ec) return all;
  }
}

void RawClient::StopSending() { m_socket.shutdown(asio::ip::tcp::socket::shutdown_send); }

size_t RawClient::Available() { return m_socket.available(); }

bool RawClient::ClosedByServer() {
  m_socket.non_blocking(true);
  uint8_t b = 0;
  std::error_code ec;
  const size_t n = m_socket.read_some(asio::buffer(&b, 1), ec);
  m_socket.non_blocking(false);
  EXPECT_EQ(n, 0u) << "a byte from the server where none was expected";
  return ec && ec != asio::error::would_block && ec != asio::error::try_again;
}

Bytes Ask308(const Login& l) { return Packet(l, Body308(l.dwUin)); }

Bytes Answer310(const Login& l, const Reply& info) {
  return Packet(l, Body310(l.dwUin, info.ushSourceId, info.ushDestinationId, RightAnswers10001()));
}

Reply MustRead(const Bytes& packet, const Bytes& request, const Login& l) {
  Reply r;
  EXPECT_TRUE(ReadReply(packet, request, l, r)) << "reply of " << packet.size() << " bytes";
  return r;
}

// Reply 309 must carry result 1 to go on, while success in reply 311 is 0. Failures come back as
// false rather than as expectations, so worker threads can collect them.
bool Verify(unsigned short nPort) {
  const Login l = SampleLogin10001();
  RawClient c(nPort);
  const Bytes ask = Ask308(l);
  c.Send(ask);
  Reply info;
  if (!ReadReply(c.ReadPacket(), ask, l, info) || info.ulResult != 1) return false;
  const Bytes answer = Answer310(l, info);
  c.Send(answer);
  Reply verdict;
  return ReadReply(c.ReadPacket(), answer, l, verdict) && verdict.ulResult == 0;
}

}  // namespace srvtest
