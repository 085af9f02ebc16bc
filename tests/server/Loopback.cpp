#include "Loopback.h"

#include <gtest/gtest.h>

#include <asio/connect.hpp>
#include <asio/post.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

namespace srvtest {

namespace {
// Only a guard against a hang; no test depends on it.
const auto kHangGuard = std::chrono::seconds(30);
}  // namespace

void HandDelayer::After(std::chrono::milliseconds delay, std::function<void()> action) {
  std::lock_guard<std::mutex> hold(lock);
  lstDelays.push_back(delay);
  if (bAuto) asio::post(io, std::move(action));
  else lstHeld.push_back(std::move(action));
  changed.notify_all();
}

bool HandDelayer::WaitHeld(size_t n) {
  std::unique_lock<std::mutex> hold(lock);
  return changed.wait_for(hold, kHangGuard, [&] { return lstHeld.size() >= n; });
}

void HandDelayer::RunNext() {
  std::lock_guard<std::mutex> hold(lock);
  ASSERT_FALSE(lstHeld.empty());
  asio::post(io, std::move(lstHeld.front()));
  lstHeld.pop_front();
}

std::vector<std::chrono::milliseconds> HandDelayer::Delays() {
  std::lock_guard<std::mutex> hold(lock);
  return lstDelays;
}

LoopbackServer::LoopbackServer(const std::vector<std::string>& faultRules,
                               const authsrv::AccountLimits& limits)
    : work(asio::make_work_guard(io)),
      log([this](const std::string& line) {
        std::lock_guard<std::mutex> hold(lock);
        strLog += line;
        changed.notify_all();
      }),
      delayer(io),
      store(limits, clock),
      exchange(accounts, faults, store, clock),
      server(io, exchange, log, delayer) {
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

std::string LoopbackServer::LogText() {
  std::lock_guard<std::mutex> hold(lock);
  return strLog;
}

bool LoopbackServer::WaitLog(const std::string& text) {
  std::unique_lock<std::mutex> hold(lock);
  return changed.wait_for(hold, kHangGuard, [&] { return strLog.find(text) != std::string::npos; });
}

RawClient::RawClient(unsigned short nPort) : socket(io) {
  socket.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), nPort));
}

void RawClient::Send(const Bytes& bytes) { asio::write(socket, asio::buffer(bytes)); }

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

size_t RawClient::Available() { return socket.available(); }

}  // namespace srvtest
