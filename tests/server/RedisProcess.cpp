/*
 * Runs a real redis-server as a child process for the store tests and sends it commands through
 * hiredis. The port is chosen once at construction, so a Stop followed by a Start serves the same
 * port again. Command opens a connection of its own for each call, apart from the one a RedisStore
 * holds. SharedRedis keeps one process for its callers, and ConnectedRedisStore empties the server
 * before connecting a new store.
 */
#include "RedisProcess.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <hiredis/hiredis.h>

namespace srvtest {
namespace {

// Binding with port 0 makes the system choose a port, and getsockname reads it back before the
// socket is closed.
unsigned short FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n), 0);
  close(fd);
  return ntohs(a.sin_port);
}

// Nested arrays are written out depth first: [1, [nil, "a"]] becomes "1", "", "a". A nil therefore
// looks the same as an empty string.
void Flatten(const redisReply* r, std::vector<std::string>& out) {
  switch (r->type) {
    case REDIS_REPLY_ARRAY:
      for (size_t i = 0; i < r->elements; ++i) Flatten(r->element[i], out);
      break;
    case REDIS_REPLY_INTEGER: out.push_back(std::to_string(r->integer)); break;
    case REDIS_REPLY_NIL: out.push_back(std::string()); break;
    default: out.push_back(std::string(r->str, r->len)); break;
  }
}

}  // namespace

RedisProcess::RedisProcess() : ushPort(FreePort()) {
  // A store that loses its connection writes to a closed socket; that must not end the test.
  signal(SIGPIPE, SIG_IGN);
  Start();
}

void RedisProcess::Start() {
  const std::string server = SRVTEST_REDIS_SERVER;
  ASSERT_EQ(server.find("NOTFOUND"), std::string::npos) << "no redis-server (scripts/setup installs it)";
  process = std::make_unique<ChildProcess>(std::vector<std::string>{
      server, "--port", std::to_string(ushPort), "--bind", "127.0.0.1", "--save", "", "--appendonly", "no",
      "--dir", "/tmp", "--protected-mode", "no"});
  // Returning earlier would let a command or a store connect before the server accepts
  // connections.
  ASSERT_TRUE(process->WaitOutput("Ready to accept connections"));
}

void RedisProcess::Stop() {
  if (!process) return;
  // A process frozen by Pause does not act on SIGTERM until it is continued, and Wait would hang.
  process->Signal(SIGCONT);
  process->Signal(SIGTERM);
  std::string out, err;
  process->Wait(out, err);
  process.reset();
}

void RedisProcess::Pause() { process->Signal(SIGSTOP); }
void RedisProcess::Resume() { process->Signal(SIGCONT); }

std::vector<std::string> RedisProcess::Command(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  redisContext* c = redisConnect("127.0.0.1", ushPort);
  EXPECT_TRUE(c && !c->err) << "Redis on port " << ushPort << " does not answer";
  // hiredis reports failure either as null or as a context with err set; the second kind must
  // still be freed.
  if (!c || c->err) {
    if (c) redisFree(c);
    return out;
  }
  std::vector<const char*> argv;
  std::vector<size_t> lengths;
  for (const std::string& a : args) {
    argv.push_back(a.data());
    // Explicit lengths let arguments hold zero bytes. The pointers refer to the strings in args,
    // which outlive the call.
    lengths.push_back(a.size());
  }
  auto* r = static_cast<redisReply*>(redisCommandArgv(c, int(argv.size()), argv.data(), lengths.data()));
  EXPECT_NE(r, nullptr);
  if (r) {
    EXPECT_NE(r->type, REDIS_REPLY_ERROR) << std::string(r->str, r->len);
    Flatten(r, out);
    freeReplyObject(r);
  }
  redisFree(c);
  return out;
}

RedisProcess& SharedRedis() {
  static RedisProcess redis;
  return redis;
}

std::unique_ptr<authsrv::RedisStore> ConnectedRedisStore(RedisProcess& redis, const authsrv::AccountLimits& limits,
                                                         authsrv::Clock& clock) {
  redis.Command({"FLUSHALL"});
  auto store = std::make_unique<authsrv::RedisStore>("127.0.0.1", redis.Port(), limits, clock, 2000);
  std::string error;
  EXPECT_TRUE(store->Connect(error)) << error;
  return store;
}

}  // namespace srvtest
