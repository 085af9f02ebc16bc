// The server's side, set against the limit: N players (components of the real module, each its
// own account: copies of the sample account under numbers and login keys of their own), each
// verifying V times back to back on a fresh connection each time, all at once, against
// authserverd and against bench_limit_server (bench/limit/) in alternate rounds, with the same
// players and the same load. Three setups: one instance on its in-process store, one on Redis,
// three sharing one Redis (player i uses instance i mod 3); both servers of a setup run side by
// side, the one not measured idle. The players run in several worker processes, each one
// RunEvents loop, so that the clients are not what bounds the figures.
//
// Connections are spread over several loopback destinations (127.0.0.2, 127.0.0.3 ...) in a
// network of the benchmark's own, where the servers listen on every address: to one address and
// port the kernel's search for a free local port among the connections in TIME_WAIT is what
// bounds a client at these rates. Without a namespace of its own (not root) the run stays on
// 127.0.0.1.
//
//   bench_server [--players N] [--verifications V] [--rounds R] [--workers W] [--addresses A]
//                [--shared-network]
//
// --shared-network stays in the machine's network, on 127.0.0.1 alone (to measure what the
// network of its own and the addresses bring).
// Prints "RESULT server.<setup>.<figure> <value>" lines for authserverd and
// "RESULT server.<setup>.limit_<figure> <value>" for the limit; <setup> is memory1, redis1 or
// redis3. Each side's figures add up its rounds: verifications per second over the rounds' time,
// the CPU time of its servers, of Redis and of the players per verification; and on Redis the
// memory its first round left there per player.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/common/BenchMain.h"
#include "bench/common/BenchRoot.h"
#include "bench/common/Clocks.h"
#include "bench/common/OpenFiles.h"
#include "bench/common/SampleAccount.h"
#include "bench/common/ServerProcess.h"
#include "bench/common/VerifyClient.h"
#include "bench/server/OwnNetwork.h"
#include "bench/server/RedisServer.h"

namespace {

using namespace bench;

struct Setup {
  const char* lpszName;
  int nInstances;
  bool bRedis;
};

// The two sides of a round.
enum Side { kReference, kLimit, kSides };
const char kSideCommand[kSides] = {'r', 'l'};
const char* const kSidePrefix[kSides] = {"", "limit_"};
const char kQuit = 'q';

struct Load {
  int nPlayers = 1000;
  int nVerifications = 10;
  int nRounds = 3;
  int nWorkers = 8;
  int nAddresses = 8;
  bool bOwnNetwork = false;
};

void Print(const char* lpszSetup, Side side, const char* lpszFigure, double dValue) {
  printf("RESULT server.%s.%s%s %.3f\n", lpszSetup, kSidePrefix[side], lpszFigure, dValue);
  fflush(stdout);
}

// The server list of one side, instance and destination address.
int ListIndex(const Load& load, const Setup& setup, Side side, int nInstance, int nAddress) {
  return (int(side) * setup.nInstances + nInstance) * load.nAddresses + nAddress;
}

std::string Destination(const Load& load, int nAddress) {
  return load.bOwnNetwork ? "127.0.0." + std::to_string(2 + nAddress) : std::string("127.0.0.1");
}

// Player i: instance i mod the instances, then the addresses in turn.
int PlayerList(const Load& load, const Setup& setup, Side side, int i) {
  return ListIndex(load, setup, side, i % setup.nInstances, (i / setup.nInstances) % load.nAddresses);
}

struct Worker {
  pid_t pid = -1;
  FILE* pFromChild = nullptr;
  int fdToChild = -1;
};

struct Tally {
  int nVerified = 0, nFailed = 0, nTimedOut = 0, nConnection = 0;
};

// One round of one side in a worker: every player verifies load.nVerifications times, the next
// started as soon as the last has ended.
Tally RunRound(ComponentFactory* pFactory, std::vector<std::unique_ptr<VerifyClient>>& players,
               int nVerifications) {
  Tally tally;
  std::vector<int> left(players.size(), nVerifications);
  std::vector<bool> running(players.size(), false);
  size_t nRunning = 0;
  auto start = [&](size_t k) {  // a verification the component refuses to start counts as failed
    while (!running[k] && left[k] > 0) {
      --left[k];
      running[k] = players[k]->Start();
      tally.nFailed += !running[k];
    }
    nRunning += running[k];
  };
  for (size_t k = 0; k < players.size(); ++k) start(k);
  while (nRunning > 0) {
    pFactory->RunEvents(100);
    for (size_t k = 0; k < players.size(); ++k) {
      const VerifyClient& p = *players[k];
      if (!running[k] || p.State() == VerifyClient::kRunning) continue;
      running[k] = false;
      --nRunning;
      if (p.State() == VerifyClient::kVerified) {
        ++tally.nVerified;
      } else {
        ++tally.nFailed;
        tally.nTimedOut += p.LastError() == AUTH_ERR_TIMEOUT;
        tally.nConnection += p.LastError() == AUTH_ERR_CONNECT;
      }
      start(k);
    }
  }
  return tally;
}

// One worker process: its share of the players (i = w, w + W, ...), each set up twice, once
// for each side; then per command ('r' or 'l') one round of that side, reported as "done
// VERIFIED FAILED TIMEDOUT CONNECTION"; it ends on 'q' (a later worker holds this one's pipe
// open too, so its end would not be seen).
[[noreturn]] void RunWorker(int w, const Load& load, const Setup& setup, const BenchRoot& root, int fdIn,
                            FILE* pOut) {
  ComponentFactory* pFactory = LoadFactory();
  {
    std::vector<std::unique_ptr<VerifyClient>> players[kSides];
    for (int side = 0; side < kSides; ++side)
      for (int i = w; i < load.nPlayers; i += load.nWorkers) {
        players[side].push_back(std::make_unique<VerifyClient>());
        if (!players[side].back()->Open(pFactory, root,
                                        root.ServerListPath(PlayerList(load, setup, Side(side), i)),
                                        SampleAccountCopy(i))) {
          fprintf(pOut, "failed to set up player %d\n", i);
          fflush(pOut);
          _exit(1);
        }
      }
    fprintf(pOut, "ready\n");
    fflush(pOut);
    for (char command = 0; read(fdIn, &command, 1) == 1 && command != kQuit;) {
      const Tally t = RunRound(pFactory, players[command == kSideCommand[kLimit] ? kLimit : kReference],
                               load.nVerifications);
      fprintf(pOut, "done %d %d %d %d\n", t.nVerified, t.nFailed, t.nTimedOut, t.nConnection);
      fflush(pOut);
    }
  }
  _exit(0);
}

Worker StartWorker(int w, const Load& load, const Setup& setup, const BenchRoot& root) {
  int toChild[2], fromChild[2];
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) Fail("pipe");
  Worker worker;
  worker.pid = fork();
  if (worker.pid < 0) Fail("fork");
  if (worker.pid == 0) {
    close(toChild[1]);
    close(fromChild[0]);
    RunWorker(w, load, setup, root, toChild[0], fdopen(fromChild[1], "w"));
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

// What one side used over its rounds.
struct Measured {
  Tally tally;
  double dWallUs = 0, dServerUs = 0, dRedisUs = 0, dClientUs = 0;
  double dRedisBytes = 0;  // what its first round added to Redis's memory
};

void Report(const Setup& setup, Side side, const Load& load, const Measured& m) {
  const Tally& t = m.tally;
  const int nAll = t.nVerified + t.nFailed;
  Print(setup.lpszName, side, "players", load.nPlayers);
  Print(setup.lpszName, side, "verifications_per_s", t.nVerified / (m.dWallUs / 1e6));
  Print(setup.lpszName, side, "server_cpu_us_per_verification", m.dServerUs / nAll);
  Print(setup.lpszName, side, "redis_cpu_us_per_verification", m.dRedisUs / nAll);
  Print(setup.lpszName, side, "client_cpu_us_per_verification", m.dClientUs / nAll);
  if (setup.bRedis) Print(setup.lpszName, side, "redis_bytes_per_player", m.dRedisBytes / load.nPlayers);
  Print(setup.lpszName, side, "failed", t.nFailed);
  Print(setup.lpszName, side, "failed_timeout", t.nTimedOut);
  Print(setup.lpszName, side, "failed_connection", t.nConnection);
}

void RunSetup(const Setup& setup, const Load& load, BenchRoot& root, const std::string& players) {
  const std::string dir = root.Dir() + "/" + setup.lpszName;
  std::unique_ptr<RedisServer> redis;
  if (setup.bRedis) redis = std::make_unique<RedisServer>(dir + "-redis.log");
  // Every address of its own network, or the loopback address alone.
  const std::string listen = load.bOwnNetwork ? "0.0.0.0:0" : "127.0.0.1:0";
  std::vector<std::unique_ptr<ServerProcess>> servers[kSides];
  for (int k = 0; k < setup.nInstances; ++k) {
    std::vector<std::string> reference = OneAccountLoad(), limit;
    for (auto* pArgs : {&reference, &limit})
      pArgs->insert(pArgs->end(), {"--listen", listen, "--accounts", players});
    if (redis) {
      const std::vector<std::string> store = redis->ServerArgs(), limitStore = redis->LimitArgs();
      reference.insert(reference.end(), store.begin(), store.end());
      limit.insert(limit.end(), limitStore.begin(), limitStore.end());
    }
    const std::string name = dir + "-" + std::to_string(k);
    servers[kReference].push_back(std::make_unique<ServerProcess>(name + "-authserverd.log", reference));
    servers[kLimit].push_back(
        std::make_unique<ServerProcess>(name + "-limit.log", limit, "bench_limit_server"));
    for (int side = 0; side < kSides; ++side)
      for (int a = 0; a < load.nAddresses; ++a)
        root.AddServerList(ListIndex(load, setup, Side(side), k, a), servers[side].back()->Port(),
                           Destination(load, a));
  }

  std::vector<Worker> workers;
  workers.reserve(size_t(load.nWorkers));
  for (int w = 0; w < load.nWorkers; ++w) workers.push_back(StartWorker(w, load, setup, root));
  for (Worker& w : workers) {
    const std::string line = ReadLine(w.pFromChild);
    if (line != "ready\n") Fail(std::string(setup.lpszName) + ": a worker did not get ready: " + line);
  }
  auto cpu = [](const std::vector<std::unique_ptr<ServerProcess>>& list) {
    double d = 0;
    for (auto& s : list) d += s->CpuUs();
    return d;
  };
  auto clients = [&] {
    double d = 0;
    for (Worker& w : workers) d += CpuUsOf(w.pid);
    return d;
  };
  // Alternate: the reference, then the limit, round by round.
  Measured measured[kSides];
  for (int r = 0; r < load.nRounds; ++r)
    for (int side = 0; side < kSides; ++side) {
      Measured& m = measured[side];
      const double dServer0 = cpu(servers[side]), dRedis0 = redis ? CpuUsOf(redis->Pid()) : 0,
                   dClient0 = clients();
      const double dMemory0 = redis && r == 0 ? redis->UsedMemory() : 0;
      const double t0 = MonotonicUs();
      for (Worker& w : workers)
        if (write(w.fdToChild, &kSideCommand[side], 1) != 1) Fail("a worker is gone");
      for (Worker& w : workers) {
        Tally t;
        const std::string line = ReadLine(w.pFromChild);
        if (sscanf(line.c_str(), "done %d %d %d %d", &t.nVerified, &t.nFailed, &t.nTimedOut,
                   &t.nConnection) != 4)
          Fail(std::string(setup.lpszName) + ": a worker failed: " + line);
        m.tally.nVerified += t.nVerified;
        m.tally.nFailed += t.nFailed;
        m.tally.nTimedOut += t.nTimedOut;
        m.tally.nConnection += t.nConnection;
      }
      m.dWallUs += MonotonicUs() - t0;
      m.dServerUs += cpu(servers[side]) - dServer0;
      m.dRedisUs += redis ? CpuUsOf(redis->Pid()) - dRedis0 : 0;
      m.dClientUs += clients() - dClient0;
      // What each player leaves in Redis after one round, all of it within the nonce memory.
      if (redis && r == 0) m.dRedisBytes = redis->UsedMemory() - dMemory0;
    }
  for (Worker& w : workers) {
    if (write(w.fdToChild, &kQuit, 1) != 1) Fail("a worker is gone");
    close(w.fdToChild);
    fclose(w.pFromChild);
    waitpid(w.pid, nullptr, 0);
  }
  for (int side = 0; side < kSides; ++side) Report(setup, Side(side), load, measured[side]);
}

int Run(int argc, char** argv) {
  Load load;
  struct Option {
    const char* lpszName;
    int* pValue;
  };
  const Option options[] = {{"--players", &load.nPlayers},
                            {"--verifications", &load.nVerifications},
                            {"--rounds", &load.nRounds},
                            {"--workers", &load.nWorkers},
                            {"--addresses", &load.nAddresses}};
  bool bShared = false;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--shared-network") == 0) {
      bShared = true;
      continue;
    }
    const Option* pOption = nullptr;
    for (const Option& o : options)
      if (strcmp(argv[i], o.lpszName) == 0 && i + 1 < argc) pOption = &o;
    if (!pOption)
      Fail(
          "usage: bench_server [--players N] [--verifications V] [--rounds R] [--workers W] [--addresses A] "
          "[--shared-network]");
    *pOption->pValue = atoi(argv[++i]);
  }
  if (load.nPlayers < 1 || load.nVerifications < 1 || load.nRounds < 1 || load.nWorkers < 1 ||
      load.nWorkers > load.nPlayers || load.nAddresses < 1 || load.nAddresses > 250)
    Fail("bad counts");
  std::string why = "asked to stay in the machine's network";
  load.bOwnNetwork = !bShared && EnterOwnNetwork(why);
  if (!load.bOwnNetwork) {
    fprintf(stderr, "bench_server: %s: every connection goes to 127.0.0.1\n", why.c_str());
    load.nAddresses = 1;
  }
  // A connection per player at once in a server (a worker holds its share).
  RaiseOpenFileLimit(load.nPlayers + 1024L);  // inherited by the workers and the servers
  BenchRoot root(0);
  const std::string players = root.Dir() + "/players.ini";
  WriteSampleAccountCopies(players, load.nPlayers, 1, 0);
  printf(
      "RESULT server.rounds %d\nRESULT server.workers %d\nRESULT server.verifications_per_player %d\n"
      "RESULT server.addresses %d\n",
      load.nRounds, load.nWorkers, load.nVerifications, load.nAddresses);
  const Setup setups[] = {{"memory1", 1, false}, {"redis1", 1, true}, {"redis3", 3, true}};
  for (const Setup& s : setups) RunSetup(s, load, root, players);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchMain("bench_server", Run, argc, argv); }
