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
  std::lock_guard<std::mutex> hold(lock);
  lstDelays.push_back(delay);
  if (bAuto) asio::post(io, std::move(action));
  else lstHeld.push_back(Held{delay, std::move(action)});
  changed.notify_all();
}

bool HandDelayer::WaitHeld(size_t n) {
  std::unique_lock<std::mutex> hold(lock);
  const bool bHeld = changed.wait_for(hold, kHangGuard, [&] { return lstHeld.size() >= n; });
  EXPECT_TRUE(bHeld) << n << " delayed actions never came";
  return bHeld;
}

bool HandDelayer::WaitHeldFor(Ms delay) {
  std::unique_lock<std::mutex> hold(lock);
  const bool bHeld = changed.wait_for(hold, kHangGuard, [&] {
    return std::any_of(lstHeld.begin(), lstHeld.end(), [&](const Held& h) { return h.delay == delay; });
  });
  EXPECT_TRUE(bHeld) << "no action delayed by " << delay.count() << " ms came";
  return bHeld;
}

void HandDelayer::RunNext() {
  std::lock_guard<std::mutex> hold(lock);
  ASSERT_FALSE(lstHeld.empty());
  asio::post(io, std::move(lstHeld.front().action));
  lstHeld.pop_front();
}

void HandDelayer::RunNext(Ms delay) {
  std::lock_guard<std::mutex> hold(lock);
  auto it = std::find_if(lstHeld.begin(), lstHeld.end(), [&](const Held& h) { return h.delay == delay; });
  ASSERT_NE(it, lstHeld.end()) << "no action delayed by " << delay.count() << " ms";
  asio::post(io, std::move(it->action));
  lstHeld.erase(it);
}

std::vector<HandDelayer::Ms> HandDelayer::Delays() {
  std::lock_guard<std::mutex> hold(lock);
  return lstDelays;
}

authsrv::ConnectionLimits LoopbackServer::Connections() {
  authsrv::ConnectionLimits c;
  c.nConnectionLimit = 1000;
  return c;
}

LoopbackServer::LoopbackServer(const std::vector<std::string>& faultRules,
                               const authsrv::AccountLimits& limits,
                               const authsrv::ConnectionLimits& connections, const MakeStore& make)
    : work(asio::make_work_guard(io)),
      log([this](const std::string& line) {
        std::lock_guard<std::mutex> hold(lock);
        strLog += line;
        ++nLogWrites;
        changed.notify_all();
      }),
      delayer(io),
      housekeeping(io),
      store(make ? make(io, housekeeping, clock) : std::make_unique<authsrv::MemoryStore>(limits, clock)),
      exchange(accounts, faults, *store, clock),
      server(io, exchange, log, delayer, housekeeping, clock, connections, counters) {
  std::string error;
  EXPECT_TRUE(authsrv::LoadAccounts(SRVTEST_SAMPLES "/accounts.ini", accounts, error)) << error;
  for (const std::string& strRule : faultRules) {
    authsrv::FaultRule rule;
    EXPECT_TRUE(authsrv::ParseFaultRule(strRule, rule, error)) << error;
    EXPECT_TRUE(faults.Add(rule, error)) << error;
  }
  asio::ip::tcp::endpoint any(asio::ip::make_address("127.0.0.1"), 0);
  EXPECT_TRUE(server.Listen(any, error)) << error;
  nPort = server.LocalEndpoint().port();
  thread = std::thread([this] { io.run(); });
}

LoopbackServer::~LoopbackServer() {
  io.stop();
  thread.join();
}

void LoopbackServer::CheckDeadlines() {
  const HandDelayer::Ms every(1000);
  housekeeping.WaitHeldFor(every);
  housekeeping.RunNext(every);
  housekeeping.WaitHeldFor(every);  // the check runs to its end and arms the next one
}

size_t LoopbackServer::BufferedBytes() {
  std::promise<size_t> bytes;
  asio::post(io, [&] { bytes.set_value(server.BufferedBytes()); });
  return bytes.get_future().get();
}

bool LoopbackServer::WaitFor(const std::function<bool()>& done, const std::string& what) {
  const auto giveUp = std::chrono::steady_clock::now() + kHangGuard;
  for (;;) {
    std::promise<bool> answer;
    asio::post(io, [&] { answer.set_value(done()); });
    if (answer.get_future().get()) return true;
    if (std::chrono::steady_clock::now() > giveUp) {
      ADD_FAILURE() << "never " << what;
      return false;
    }
    std::this_thread::yield();
  }
}

bool LoopbackServer::WaitConnections(size_t n) {
  return WaitFor([&] { return server.Connections() >= n; }, std::to_string(n) + " connections");
}

bool LoopbackServer::WaitPhase(authsrv::Connection::Phase phase, size_t n) {
  return WaitFor([&] { return server.CountIn(phase) >= n; },
                 std::to_string(n) + " connections in phase " + std::to_string(int(phase)));
}

bool LoopbackServer::WaitBuffered(size_t n) {
  return WaitFor([&] { return server.BufferedBytes() >= n; }, "the server holding " + std::to_string(n) + " bytes of frames");
}

authsrv::Counters LoopbackServer::Counted() {
  std::promise<authsrv::Counters> copy;
  asio::post(io, [&] { copy.set_value(counters); });
  return copy.get_future().get();
}

bool LoopbackServer::WaitCloses(authsrv::CloseReason reason, uint64_t n) {
  return WaitFor([&] { return counters.CloseCounts()[static_cast<size_t>(reason)] >= n; },
                 std::to_string(n) + " closes for reason " + std::to_string(int(reason)));
}

void LoopbackServer::Settle() { (void)BufferedBytes(); }

std::string LoopbackServer::LogText() {
  std::lock_guard<std::mutex> hold(lock);
  return strLog;
}

size_t LoopbackServer::LogWrites() {
  std::lock_guard<std::mutex> hold(lock);
  return nLogWrites;
}

bool LoopbackServer::WaitLog(const std::string& text) { return WaitLogCount(text, 1); }

bool LoopbackServer::WaitLogCount(const std::string& text, size_t n) {
  std::unique_lock<std::mutex> hold(lock);
  return changed.wait_for(hold, kHangGuard, [&] {
    size_t nFound = 0;
    for (size_t at = strLog.find(text); at != std::string::npos; at = strLog.find(text, at + 1)) ++nFound;
    return nFound >= n;
  });
}

RawClient::RawClient(unsigned short nPort, const char* pszFrom) : socket(io) {
  socket.open(asio::ip::tcp::v4());
  socket.bind(asio::ip::tcp::endpoint(asio::ip::make_address(pszFrom), 0));
  socket.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), nPort));
}

void RawClient::Send(const Bytes& bytes) { asio::write(socket, asio::buffer(bytes)); }

bool RawClient::TrySend(const Bytes& bytes) {
  std::error_code ec;
  asio::write(socket, asio::buffer(bytes), ec);
  return !ec;
}

Bytes RawClient::ReadPacket() {
  Bytes packet(2);
  std::error_code ec;
  asio::read(socket, asio::buffer(packet), ec);
  if (ec) return {};
  packet.resize(static_cast<size_t>(packet[0] << 8 | packet[1]));
  if (packet.size() < 2) return {};
  asio::read(socket, asio::buffer(packet.data() + 2, packet.size() - 2), ec);
  return ec ? Bytes() : packet;
}

Bytes RawClient::ReadToEnd() {
  Bytes all;
  uint8_t chunk[512];
  for (;;) {
    std::error_code ec;
    const size_t n = socket.read_some(asio::buffer(chunk), ec);
    all.insert(all.end(), chunk, chunk + n);
    if (ec) return all;
  }
}

void RawClient::StopSending() { socket.shutdown(asio::ip::tcp::socket::shutdown_send); }

size_t RawClient::Available() { return socket.available(); }

bool RawClient::ClosedByServer() {
  socket.non_blocking(true);
  uint8_t b = 0;
  std::error_code ec;
  const size_t n = socket.read_some(asio::buffer(&b, 1), ec);
  socket.non_blocking(false);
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
