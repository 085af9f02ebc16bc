// The server's side: N players (components, each its own account: copies of the sample account
// under numbers and login keys of their own) verifying at once, in rounds, against one authserverd on its
// in-process store, one on Redis, and three sharing one Redis (player i uses instance i mod 3).
// The players run in several worker processes, each one RunEvents loop, so that the clients
// are not what bounds the figures. Measured from the start of the first round to the end of
// the last: verifications per second, and the CPU time of the servers and of Redis per
// verification.
//
//   bench_server [--players N] [--rounds R] [--workers W]
//
// Prints "RESULT server.<setup>.<figure> <value>" lines; <setup> is memory1, redis1 or redis3.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/common/BenchMain.h"
#include "bench/common/BenchRoot.h"
#include "bench/common/Clocks.h"
#include "bench/common/SampleAccount.h"
#include "bench/common/ServerProcess.h"
#include "bench/common/VerifyClient.h"
#include "bench/server/RedisServer.h"

namespace {

using namespace bench;

struct Setup {
  const char* lpszName;
  int nInstances;
  bool bRedis;
};

void Print(const char* lpszSetup, const char* lpszFigure, double dValue) {
  printf("RESULT server.%s.%s %.3f\n", lpszSetup, lpszFigure, dValue);
  fflush(stdout);
}

void RaiseOpenFileLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

// One worker process: its share of the players (i = w, w + W, ...), set up, then on "go" the
// rounds; reports "done VERIFIED FAILED" and ends.
struct Worker {
  pid_t pid = -1;
  FILE* pFromChild = nullptr;
  int fdToChild = -1;
};

[[noreturn]] void RunWorker(int w, int nWorkers, int nPlayers, int nRounds, int nInstances, const BenchRoot& root,
                            int fdIn, FILE* pOut) {
  ComponentFactory* pFactory = LoadFactory();
  int nVerified = 0, nFailed = 0, nTimedOut = 0, nConnection = 0;
  {
    std::vector<std::unique_ptr<VerifyClient>> players;
    for (int i = w; i < nPlayers; i += nWorkers) {
      players.push_back(std::make_unique<VerifyClient>());
      if (!players.back()->Open(pFactory, root, root.ServerListPath(i % nInstances), SampleAccountCopy(i))) {
        fprintf(pOut, "failed to set up player %d\n", i);
        fflush(pOut);
        _exit(1);
      }
    }
    fprintf(pOut, "ready\n");
    fflush(pOut);
    char go = 0;
    if (read(fdIn, &go, 1) != 1) _exit(1);
    for (int r = 0; r < nRounds; ++r) {
      for (auto& p : players)
        if (!p->Start()) ++nFailed;
      for (size_t nRunning = players.size(); nRunning > 0;) {
        pFactory->RunEvents(100);
        nRunning = 0;
        for (auto& p : players) nRunning += p->State() == VerifyClient::kRunning;
      }
      for (auto& p : players) {
        nVerified += p->State() == VerifyClient::kVerified;
        if (p->State() != VerifyClient::kFailed) continue;
        ++nFailed;
        nTimedOut += p->LastError() == AUTH_ERR_TIMEOUT;
        nConnection += p->LastError() == AUTH_ERR_CONNECT;
      }
    }
  }
  fprintf(pOut, "done %d %d %d %d\n", nVerified, nFailed, nTimedOut, nConnection);
  fflush(pOut);
  _exit(0);
}

Worker StartWorker(int w, int nWorkers, int nPlayers, int nRounds, int nInstances, const BenchRoot& root) {
  int toChild[2], fromChild[2];
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) Fail("pipe");
  Worker worker;
  worker.pid = fork();
  if (worker.pid < 0) Fail("fork");
  if (worker.pid == 0) {
    close(toChild[1]);
    close(fromChild[0]);
    RunWorker(w, nWorkers, nPlayers, nRounds, nInstances, root, toChild[0], fdopen(fromChild[1], "w"));
  }
  close(toChild[0]);
  close(fromChild[1]);
  worker.fdToChild = toChild[1];
  worker.pFromChild = fdopen(fromChild[0], "r");
  return worker;
}

std::string ReadLine(FILE* pIn) {
  char line[256] = "";
  if (!fgets(line, sizeof line, pIn)) return std::string();
  return line;
}

void RunSetup(const Setup& setup, int nPlayers, int nRounds, int nWorkers, BenchRoot& root, const std::string& players) {
  const std::string dir = root.Dir() + "/" + setup.lpszName;
  std::unique_ptr<RedisServer> redis;
  if (setup.bRedis) redis = std::make_unique<RedisServer>(dir + "-redis.log");
  std::vector<std::unique_ptr<ServerProcess>> servers;
  for (int k = 0; k < setup.nInstances; ++k) {
    std::vector<std::string> args = {"--accounts", players, "--peer-limit", "1000000"};
    if (redis) {
      const std::vector<std::string> store = redis->ServerArgs();
      args.insert(args.end(), store.begin(), store.end());
    }
    servers.push_back(std::make_unique<ServerProcess>(dir + "-server" + std::to_string(k) + ".log", args));
    root.AddServerList(k, servers.back()->Port());
  }

  std::vector<Worker> workers;
  for (int w = 0; w < nWorkers; ++w) workers.push_back(StartWorker(w, nWorkers, nPlayers, nRounds, setup.nInstances, root));
  for (Worker& w : workers) {
    const std::string line = ReadLine(w.pFromChild);
    if (line != "ready\n") Fail(std::string(setup.lpszName) + ": a worker did not get ready: " + line);
  }
  auto cpu = [&] {
    double d = 0;
    for (auto& s : servers) d += s->CpuUs();
    return d;
  };
  const double dCpu0 = cpu(), dRedis0 = redis ? CpuUsOf(redis->Pid()) : 0, t0 = MonotonicUs();
  for (Worker& w : workers)
    if (write(w.fdToChild, "g", 1) != 1) Fail("a worker is gone");
  int nVerified = 0, nFailed = 0, nTimedOut = 0, nConnection = 0;
  for (Worker& w : workers) {
    int v = 0, f = 0, t = 0, c = 0;
    const std::string line = ReadLine(w.pFromChild);
    if (sscanf(line.c_str(), "done %d %d %d %d", &v, &f, &t, &c) != 4)
      Fail(std::string(setup.lpszName) + ": a worker failed: " + line);
    nVerified += v;
    nFailed += f;
    nTimedOut += t;
    nConnection += c;
  }
  const double dWallUs = MonotonicUs() - t0, dCpuUs = cpu() - dCpu0;
  const double dRedisUs = redis ? CpuUsOf(redis->Pid()) - dRedis0 : 0;
  for (Worker& w : workers) {
    close(w.fdToChild);
    fclose(w.pFromChild);
    waitpid(w.pid, nullptr, 0);
  }
  const int nAll = nVerified + nFailed;
  Print(setup.lpszName, "players", nPlayers);
  Print(setup.lpszName, "verifications_per_s", nVerified / (dWallUs / 1e6));
  Print(setup.lpszName, "server_cpu_us_per_verification", dCpuUs / nAll);
  Print(setup.lpszName, "redis_cpu_us_per_verification", dRedisUs / nAll);
  Print(setup.lpszName, "failed", nFailed);
  Print(setup.lpszName, "failed_timeout", nTimedOut);
  Print(setup.lpszName, "failed_connection", nConnection);
}

int Run(int argc, char** argv) {
  int nPlayers = 10000, nRounds = 3, nWorkers = 6;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--players") == 0 && i + 1 < argc) nPlayers = atoi(argv[++i]);
    else if (strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) nRounds = atoi(argv[++i]);
    else if (strcmp(argv[i], "--workers") == 0 && i + 1 < argc) nWorkers = atoi(argv[++i]);
    else Fail("usage: bench_server [--players N] [--rounds R] [--workers W]");
  }
  if (nPlayers < 1 || nRounds < 1 || nWorkers < 1 || nWorkers > nPlayers) Fail("bad counts");
  RaiseOpenFileLimit();  // inherited by the workers and the servers
  BenchRoot root(0);
  const std::string players = root.Dir() + "/players.ini";
  WriteSampleAccountCopies(players, nPlayers, 1, 0);
  printf("RESULT server.rounds %d\nRESULT server.workers %d\n", nRounds, nWorkers);
  const Setup setups[] = {{"memory1", 1, false}, {"redis1", 1, true}, {"redis3", 3, true}};
  for (const Setup& s : setups) RunSetup(s, nPlayers, nRounds, nWorkers, root, players);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchMain("bench_server", Run, argc, argv); }
