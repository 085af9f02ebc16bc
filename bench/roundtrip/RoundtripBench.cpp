// One verification through MosFact.dll and AuthAccount.dll against authserverd, and the limit
// exchange with the same packet sizes, measured alternately in the same run; then the limit
// done concurrently on one thread, N exchanges at once, for the throughput of many components.
//
//   bench_roundtrip [--samples N] [--concurrent 100,1000] [--budget V]
//
// N defaults to 300 samples of each after 20 warm-up rounds; each concurrent count runs in
// rounds until about V exchanges (default 2000) were made. Prints "RESULT <name> <value>"
// lines: the packet sizes, median and p99 of both in microseconds, their ratios, the CPU time
// of the client thread per verification and per limit exchange, the server's per verification,
// and limit.<N>.exchanges_per_s.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/BenchMain.h"
#include "bench/common/BenchRoot.h"
#include "bench/common/Clocks.h"
#include "bench/common/Gcm.h"
#include "bench/common/OpenFiles.h"
#include "bench/common/SampleAccount.h"
#include "bench/common/ServerProcess.h"
#include "bench/common/Stats.h"
#include "bench/common/VerifyClient.h"
#include "bench/roundtrip/LimitExchange.h"
#include "bench/roundtrip/SizeProbe.h"

namespace {

using namespace bench;

// Runs the verification of the client to its end through the event pump; true when verified.
bool Verify(ComponentFactory* pFactory, VerifyClient& client) {
  if (!client.Start()) return false;
  while (client.State() == VerifyClient::kRunning) pFactory->RunEvents(1000);
  return client.State() == VerifyClient::kVerified;
}

// One verification through a relay that records the packet sizes.
PacketSizes ProbeSizes(ComponentFactory* pFactory, BenchRoot& root, int nServerPort) {
  SizeProbe probe(nServerPort);
  root.SetServerPort(probe.Port());
  {
    VerifyClient client;
    if (!client.Open(pFactory, root) || !Verify(pFactory, client)) Fail("the probe verification failed");
  }
  // The relay records a packet as it passes; the last one may still be on its way.
  for (int i = 0; i < 200 && (probe.Requests().size() < 2 || probe.Replies().size() < 2); ++i)
    pFactory->RunEvents(10);
  const std::vector<int> requests = probe.Requests(), replies = probe.Replies();
  if (requests.size() != 2 || replies.size() != 2) Fail("the probe saw other than two round trips");
  root.SetServerPort(nServerPort);
  PacketSizes sizes;
  sizes.n308 = requests[0];
  sizes.n309 = replies[0];
  sizes.n310 = requests[1];
  sizes.n311 = replies[1];
  sizes.nRequestHeader = 18 + int(SampleAccount().GameSignature.size());
  for (int i = 0; i < 2; ++i)
    if (requests[i] < sizes.nRequestHeader + kGcmOverhead || replies[i] < sizes.nReplyHeader + kGcmOverhead)
      Fail("the probe saw a packet shorter than its header and seal");
  return sizes;
}

void Print(const std::string& strName, double dValue) { printf("RESULT %s %.3f\n", strName.c_str(), dValue); }

// Exchanges per second of nCount limit exchanges at once on this thread, in rounds until about
// nBudget were made. The connections of a round are closed after its clock stops.
double ConcurrentLimit(const LimitServer& limit, const PacketSizes& sizes, LimitKeys& keys, int nCount,
                       int nBudget) {
  double dWallUs = 0;
  int nDone = 0;
  for (int nRound = 0; nRound == 0 || nDone < nBudget; ++nRound) {
    std::vector<Socket> open;
    const double t0 = MonotonicUs();
    if (!RunConcurrentLimit(limit.Port(), sizes, keys, nCount, &open))
      Fail("a concurrent limit exchange failed");
    dWallUs += MonotonicUs() - t0;
    nDone += nCount;
  }
  return nDone / (dWallUs / 1e6);
}

int Run(int argc, char** argv) {
  int nSamples = 300, nBudget = 2000;
  std::vector<int> concurrent = {100, 1000};
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--samples") == 0 && i + 1 < argc) nSamples = atoi(argv[++i]);
    else if (strcmp(argv[i], "--concurrent") == 0 && i + 1 < argc) concurrent = ParseCounts(argv[++i], 20000);
    else if (strcmp(argv[i], "--budget") == 0 && i + 1 < argc) nBudget = atoi(argv[++i]);
    else Fail("usage: bench_roundtrip [--samples N] [--concurrent 100,1000] [--budget V]");
  }
  if (nSamples < 1) Fail("--samples must be at least 1");
  // Both ends of every concurrent exchange are in this process.
  RaiseOpenFileLimit(2L * *std::max_element(concurrent.begin(), concurrent.end()) + 256);
  InitGcrypt();

  BenchRoot root(0);
  ServerProcess server(root.Dir() + "/server.log", OneAccountLoad());
  ComponentFactory* pFactory = LoadFactory();
  const PacketSizes sizes = ProbeSizes(pFactory, root, server.Port());
  Print("packet.308", sizes.n308);
  Print("packet.309", sizes.n309);
  Print("packet.310", sizes.n310);
  Print("packet.311", sizes.n311);

  const std::string key = SampleKeyText();
  LimitServer limit(sizes, key);
  LimitKeys keys(key);  // this thread's, as the framework keeps its ciphers' keys
  VerifyClient client;
  if (!client.Open(pFactory, root)) Fail("the component could not be set up");

  std::vector<double> limits, verifications;
  double dClientCpu = 0, dServerCpu = 0, dLimitCpu = 0;
  const int nWarmUp = 20;
  for (int i = 0; i < nWarmUp + nSamples; ++i) {
    const double c0 = ThreadCpuUs();
    const double t0 = MonotonicUs();
    Socket done = RunLimitExchange(limit.Port(), sizes, keys);
    const double tLimitEnd = MonotonicUs();
    const double cLimitEnd = ThreadCpuUs();
    if (!done.Valid()) Fail("the limit exchange failed");
    done = Socket();                                       // the close, outside the measured span
    const double c1 = ThreadCpuUs(), s1 = server.CpuUs();  // outside both measured spans
    const double t1 = MonotonicUs();
    if (!Verify(pFactory, client)) Fail("a verification failed");
    if (i < nWarmUp) continue;
    dLimitCpu += cLimitEnd - c0;
    dClientCpu += client.VerdictCpuUs() - c1;
    dServerCpu += server.CpuUs() - s1;
    limits.push_back(tLimitEnd - t0);
    verifications.push_back(client.VerdictUs() - t1);
  }
  const Summary l = Summarize(limits), v = Summarize(verifications);
  Print("limit.median_us", l.dMedian);
  Print("limit.p99_us", l.dP99);
  Print("verify.median_us", v.dMedian);
  Print("verify.p99_us", v.dP99);
  Print("verify.median_ratio", v.dMedian / l.dMedian);
  Print("verify.p99_ratio", v.dP99 / l.dP99);
  // Where a verification's time goes: the thread that drives the component, and authserverd
  // (whose figure has the kernel's clock-tick resolution, averaged over the samples).
  Print("verify.client_cpu_us", dClientCpu / nSamples);
  Print("verify.server_cpu_us", dServerCpu / nSamples);
  Print("limit.client_cpu_us", dLimitCpu / nSamples);
  Print("verify.client_cpu_ratio", dClientCpu / dLimitCpu);
  Print("samples", nSamples);
  // One server thread keeps up with the one client thread (it has the same work per exchange);
  // spreading the connections over more threads measured slower, through wake-ups across CPUs.
  for (int nCount : concurrent)
    Print("limit." + std::to_string(nCount) + ".exchanges_per_s",
          ConcurrentLimit(limit, sizes, keys, nCount, nBudget));
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchMain("bench_roundtrip", Run, argc, argv); }
