// N components verifying at once through one RunEvents loop in one process: verifications per
// second, client CPU per verification against one alone, and the memory of an idle initialised
// component. The load goes to several authserverd processes (component i uses server i mod
// kServers), so that the reference server's one I/O thread does not decide the figures of the
// client. Component i verifies copy i of the sample account: a process opens replies for the 8
// newest requests of a key text only, so components of one account would wait for each other.
// The servers run with their per-address and per-account limits raised for the load of one
// machine.
//
//   bench_scale [--counts 1,100,1000,10000] [--budget V]
//
// Each count runs in rounds until about V verifications (default 2000) were made, so that small
// counts are averaged over many rounds. Prints "RESULT scale.<N>.<figure> <value>" lines.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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
#include "bench/scale/ProcessMeters.h"

namespace {

using namespace bench;

enum { kServers = 4 };

void Print(int nCount, const char* lpszFigure, double dValue) {
  printf("RESULT scale.%d.%s %.3f\n", nCount, lpszFigure, dValue);
  fflush(stdout);
}

struct Round {
  double dWallUs = 0, dCpuUs = 0;
  int nVerified = 0, nFailed = 0;
  int nTimedOut = 0, nConnection = 0;  // of the failed: AUTH_ERR_TIMEOUT, AUTH_ERR_CONNECT
};

// Starts every client's verification, then pumps until all have ended.
Round VerifyAll(ComponentFactory* pFactory, std::vector<std::unique_ptr<VerifyClient>>& clients) {
  Round r;
  const double t0 = MonotonicUs(), c0 = ProcessCpuUs();
  for (auto& client : clients)
    if (!client->Start()) Fail("a verification was refused");
  size_t nRunning = clients.size();
  while (nRunning > 0) {
    pFactory->RunEvents(100);
    nRunning = 0;
    for (auto& client : clients) nRunning += client->State() == VerifyClient::kRunning;
  }
  r.dWallUs = MonotonicUs() - t0;
  r.dCpuUs = ProcessCpuUs() - c0;
  for (auto& client : clients) {
    if (client->State() == VerifyClient::kVerified) {
      ++r.nVerified;
      continue;
    }
    ++r.nFailed;
    r.nTimedOut += client->LastError() == AUTH_ERR_TIMEOUT;
    r.nConnection += client->LastError() == AUTH_ERR_CONNECT;
  }
  return r;
}

int Run(int argc, char** argv) {
  std::vector<int> counts = {1, 100, 1000, 10000};
  int nBudget = 2000;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--counts") == 0 && i + 1 < argc) counts = ParseCounts(argv[++i], 100000);
    else if (strcmp(argv[i], "--budget") == 0 && i + 1 < argc) nBudget = atoi(argv[++i]);
    else Fail("usage: bench_scale [--counts 1,100,1000,10000] [--budget V]");
  }

  int nLargest = 1;
  for (int nCount : counts) nLargest = nCount > nLargest ? nCount : nLargest;
  // Every component holds a socket while it verifies, and so does each server for it.
  RaiseOpenFileLimit(long(nLargest) + 256);

  BenchRoot root(0);
  std::vector<std::unique_ptr<ServerProcess>> servers;
  for (int k = 0; k < kServers; ++k) {
    const std::string strAccounts = root.Dir() + "/accounts" + std::to_string(k) + ".ini";
    WriteSampleAccountCopies(strAccounts, nLargest, kServers, k);
    std::vector<std::string> args = OneAccountLoad();
    args.insert(args.end(), {"--accounts", strAccounts});
    servers.push_back(
        std::make_unique<ServerProcess>(root.Dir() + "/server" + std::to_string(k) + ".log", args));
    root.AddServerList(k, servers.back()->Port());
  }
  ComponentFactory* pFactory = LoadFactory();
  {  // the first verification of the process loads AuthAccount.dll and fills the caches
    std::vector<std::unique_ptr<VerifyClient>> one;
    one.push_back(std::make_unique<VerifyClient>());
    if (!one[0]->Open(pFactory, root, root.ServerListPath(0), SampleAccountCopy(0)))
      Fail("the component could not be set up");
    VerifyAll(pFactory, one);
  }

  double dCpuAlone = 0;
  for (int nCount : counts) {
    Round total;
    size_t nHeapPer = 0, nResidentPer = 0;
    for (int nRound = 0; nRound == 0 || total.nVerified + total.nFailed < nBudget; ++nRound) {
      const size_t nHeap0 = HeapBytesInUse(), nResident0 = ResidentBytes();
      std::vector<std::unique_ptr<VerifyClient>> clients;
      clients.reserve(size_t(nCount));
      for (int i = 0; i < nCount; ++i) {
        clients.push_back(std::make_unique<VerifyClient>());
        if (!clients.back()->Open(pFactory, root, root.ServerListPath(i % kServers), SampleAccountCopy(i)))
          Fail("component " + std::to_string(i) + " could not be set up");
      }
      if (nRound == 0) {  // idle and initialised: nothing received yet
        nHeapPer = (HeapBytesInUse() - nHeap0) / size_t(nCount);
        nResidentPer = (ResidentBytes() - nResident0) / size_t(nCount);
      }
      const Round r = VerifyAll(pFactory, clients);
      total.dWallUs += r.dWallUs;
      total.dCpuUs += r.dCpuUs;
      total.nVerified += r.nVerified;
      total.nFailed += r.nFailed;
      total.nTimedOut += r.nTimedOut;
      total.nConnection += r.nConnection;
    }
    const int nAll = total.nVerified + total.nFailed;
    const double dCpuPer = total.dCpuUs / nAll;
    if (dCpuAlone == 0) dCpuAlone = nCount == 1 ? dCpuPer : 0;
    Print(nCount, "verifications_per_s", total.nVerified / (total.dWallUs / 1e6));
    Print(nCount, "cpu_us_per_verification", dCpuPer);
    if (dCpuAlone > 0) Print(nCount, "cpu_ratio", dCpuPer / dCpuAlone);
    Print(nCount, "heap_bytes_per_component", double(nHeapPer));
    Print(nCount, "resident_bytes_per_component", double(nResidentPer));
    Print(nCount, "failed", total.nFailed);
    Print(nCount, "failed_timeout", total.nTimedOut);
    Print(nCount, "failed_connection", total.nConnection);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchMain("bench_scale", Run, argc, argv); }
