// bench_limit_server: the limit that bench_server sets authserverd against, a program of its
// own started the same way. It answers the real module (requests 308 and 310 of the accounts
// file, sealed and opened as the framework's ciphers do) with the least a verification needs.
//
//   bench_limit_server --accounts FILE [--listen ADDR:PORT] [--store memory | --store
//                      redis://USER@HOST:PORT --store-password-file FILE]
//
// Its first line is "listening ADDR:PORT"; on SIGTERM or SIGINT it stops with one line saying
// how many replies it sent and how many connections it closed for a bad request.
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>

#include <fstream>
#include <memory>
#include <string>

#include "bench/common/Gcm.h"
#include "bench/common/Sockets.h"
#include "bench/limit/Accounts.h"
#include "bench/limit/MemoryState.h"
#include "bench/limit/RedisState.h"
#include "bench/limit/Server.h"
#include "server/store/RedisUrl.h"

namespace {

volatile sig_atomic_t g_nStop = 0;

void OnSignal(int) { g_nStop = 1; }

int Usage(const char* lpszWhy) {
  fprintf(stderr,
          "bench_limit_server: %s\n"
          "usage: bench_limit_server --accounts FILE [--listen ADDR:PORT] [--store memory | --store "
          "redis://USER@HOST:PORT --store-password-file FILE]\n",
          lpszWhy);
  return 64;
}

// "A.B.C.D:PORT" into an address and a port in host byte order.
bool ParseListen(const std::string& text, uint32_t& dwAddress, int& nPort) {
  const size_t colon = text.rfind(':');
  in_addr a{};
  if (colon == std::string::npos || inet_pton(AF_INET, text.substr(0, colon).c_str(), &a) != 1) return false;
  char* end = nullptr;
  const long n = strtol(text.c_str() + colon + 1, &end, 10);
  if (*end != 0 || end == text.c_str() + colon + 1 || n < 0 || n > 65535) return false;
  dwAddress = ntohl(a.s_addr);
  nPort = int(n);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string accountsPath, listen = "127.0.0.1:0", store = "memory", passwordFile;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string* pValue = arg == "--accounts"              ? &accountsPath
                          : arg == "--listen"              ? &listen
                          : arg == "--store"               ? &store
                          : arg == "--store-password-file" ? &passwordFile
                                                           : nullptr;
    if (!pValue || i + 1 == argc) return Usage(("unknown option or no value: " + arg).c_str());
    *pValue = argv[++i];  // a later one wins
  }
  uint32_t dwAddress = 0;
  int nPort = 0;
  if (accountsPath.empty()) return Usage("no --accounts");
  if (!ParseListen(listen, dwAddress, nPort)) return Usage("--listen takes ADDR:PORT with an IPv4 address");
  authsrv::RedisTarget target;
  std::string error;
  if (store != "memory") {
    if (!authsrv::ParseRedisUrl(store, target, error)) return Usage(error.c_str());
    std::ifstream in(passwordFile);
    if (!passwordFile.empty() && !std::getline(in, target.strPassword))
      return Usage("cannot read --store-password-file");
  }

  bench::InitGcrypt();
  bench::limit::Accounts accounts;
  if (!accounts.Load(accountsPath, error)) {
    fprintf(stderr, "bench_limit_server: %s\n", error.c_str());
    return 2;
  }
  bench::Socket listener = bench::ListenOn(dwAddress, &nPort);
  const int one = 1;  // accepted connections inherit it: each reply is one write
  if (!listener.Valid() || setsockopt(listener.Fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0) {
    fprintf(stderr, "bench_limit_server: cannot listen on %s: %s\n", listen.c_str(), strerror(errno));
    return 2;
  }
  const bench::limit::Lifetimes lifetimes;
  bench::limit::Server server(std::move(listener), accounts, lifetimes);
  if (store == "memory") {
    server.SetState(std::make_unique<bench::limit::MemoryState>(server, lifetimes));
  } else {
    auto redis = std::make_unique<bench::limit::RedisState>(server, lifetimes);
    if (!redis->Connect(target, error)) {
      fprintf(stderr, "bench_limit_server: %s\n", error.c_str());
      return 2;
    }
    server.SetState(std::move(redis));
  }
  struct sigaction action {};
  action.sa_handler = OnSignal;  // no SA_RESTART: the wait for events ends
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a client or Redis gone mid-write is an error of that write
  in_addr shown{htonl(dwAddress)};
  printf("listening %s:%d\n", inet_ntoa(shown), nPort);
  fflush(stdout);
  const bool bServed = server.Run(&g_nStop, error);
  printf("stopping: %zu replies sent, %zu connections closed for a bad request\n", server.Answered(),
         server.Refused());
  if (!bServed) fprintf(stderr, "bench_limit_server: %s\n", error.c_str());
  return bServed ? 0 : 1;
}
