// One verification through MosFact.dll and AuthAccount.dll against authserverd, and the limit
// exchange with the same packet sizes, measured alternately in the same run.
//
//   bench_roundtrip [--samples N]     (default 300, after 20 warm-up rounds of each)
//
// Prints "RESULT <name> <value>" lines: the packet sizes, median and p99 of both in
// microseconds, their ratios, and the CPU time of client and server per verification.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/common/BenchMain.h"
#include "bench/common/BenchRoot.h"
#include "bench/common/Clocks.h"
#include "bench/common/SampleAccount.h"
#include "bench/common/ServerProcess.h"
#include "bench/common/Stats.h"
#include "bench/common/VerifyClient.h"
#include "bench/roundtrip/Gcm.h"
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
  return sizes;
}

void Print(const char* lpszName, double dValue) { printf("RESULT %s %.3f\n", lpszName, dValue); }

int Run(int argc, char** argv) {
  int nSamples = 300;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--samples") == 0 && i + 1 < argc) nSamples = atoi(argv[++i]);
    else Fail("usage: bench_roundtrip [--samples N]");
  }
  if (nSamples < 1) Fail("--samples must be at least 1");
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
  VerifyClient client;
  if (!client.Open(pFactory, root)) Fail("the component could not be set up");

  std::vector<double> limits, verifications;
  double dClientCpu = 0, dServerCpu = 0;
  const int nWarmUp = 20;
  for (int i = 0; i < nWarmUp + nSamples; ++i) {
    const double t0 = MonotonicUs();
    if (!RunLimitExchange(limit.Port(), sizes, key)) Fail("the limit exchange failed");
    const double tLimitEnd = MonotonicUs();
    const double c1 = ThreadCpuUs(), s1 = server.CpuUs();  // outside both measured spans
    const double t1 = MonotonicUs();
    if (!Verify(pFactory, client)) Fail("a verification failed");
    const double t2 = MonotonicUs();
    if (i < nWarmUp) continue;
    dClientCpu += ThreadCpuUs() - c1;
    dServerCpu += server.CpuUs() - s1;
    limits.push_back(tLimitEnd - t0);
    verifications.push_back(t2 - t1);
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
  Print("samples", nSamples);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchMain("bench_roundtrip", Run, argc, argv); }
