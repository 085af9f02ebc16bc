// The module's request encoder and reply parser against the flat codec, on the same packets of
// the sample account 10001, with the identity ciphers of the test factory (cipher excluded).
// Before measuring, both codecs must produce the same bytes and the same records.
//
// With --framework, the module's four cases alone, bound to the build's own MosFact.dll: its
// factory, its ciphers (AES-256-GCM, derived keys, the nonce table) and its log facility, every
// reply sealed as authserverd seals it for a request the module has just encoded.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>

#include <chrono>
#include <memory>

#include "bench/codec/CodecSamples.h"
#include "bench/codec/FlatCodec.h"
#include "bench/common/BenchRoot.h"
#include "bench/common/SampleAccount.h"
#include "runtime/LogBinding.h"
#include "runtime/MosriPtr.h"
#include "testfactory/TestFactoryLibrary.h"
#include "wire/ReplyParser.h"
#include "wire/RequestEncoder.h"

namespace {

using bench::Bytes;

struct Inputs {
  std::unique_ptr<VerifyRequest> verify;
  std::unique_ptr<AnswerRequest> answer;
  Bytes reply309;
  Bytes reply311;
};

Inputs* g_pInputs = nullptr;

// Keeps a copy of the last record, so that the check can compare it.
struct CopyingSink : IAuthReplySink {
  std::unique_ptr<VerifyInfo> info = std::make_unique<VerifyInfo>();
  std::unique_ptr<VerifyResult> result = std::make_unique<VerifyResult>();
  int nDeliveries = 0;
  void OnVerifyInfo(const VerifyInfo* p) override {
    *info = *p;
    ++nDeliveries;
  }
  void OnVerifyResult(const VerifyResult* p) override {
    *result = *p;
    ++nDeliveries;
  }
};

// The records are all zero before filling, padding included, so they compare byte for byte.
template <class T>
bool SameBytes(const T& a, const T& b) {
  return memcmp(&a, &b, sizeof a) == 0;  // NOLINT(bugprone-suspicious-memory-comparison)
}

// Only touches the record, as a component that looks at it before copying would.
struct TouchingSink : IAuthReplySink {
  void OnVerifyInfo(const VerifyInfo* p) override { benchmark::DoNotOptimize(p->ulResult); }
  void OnVerifyResult(const VerifyResult* p) override { benchmark::DoNotOptimize(p->ulResult); }
};

Bytes ModuleEncode(const void* pRecord, int nSize) {
  ReplyContext context{};
  int nLength = 0;
  std::unique_ptr<unsigned char[]> packet = EncodeRequest(&context, pRecord, nSize, &nLength);
  return packet ? Bytes(packet.get(), packet.get() + nLength) : Bytes();
}

// Same bytes but for the timestamp, which both take from the clock.
bool SamePacket(const char* lpszName, const Bytes& module, const Bytes& flat) {
  Bytes a = module, b = flat;
  const size_t nStamp = 18 + (a.size() > 17 ? a[17] : 0) + 20;
  if (a.size() == b.size() && a.size() >= nStamp + 4) {
    memset(&a[nStamp], 0, 4);
    memset(&b[nStamp], 0, 4);
  }
  if (!a.empty() && a == b) return true;
  fprintf(stderr, "bench_codec: %s: the flat codec writes other bytes (%zu vs %zu)\n", lpszName,
          module.size(), flat.size());
  return false;
}

bool CheckCodecsAgree(const Inputs& in) {
  unsigned char out[9000];
  bool bSame = SamePacket("308", ModuleEncode(in.verify.get(), sizeof *in.verify),
                          Bytes(out, out + bench::FlatEncodeVerify(*in.verify, out, sizeof out)));
  bSame &= SamePacket("310", ModuleEncode(in.answer.get(), sizeof *in.answer),
                      Bytes(out, out + bench::FlatEncodeAnswer(*in.answer, out, sizeof out)));

  const std::string key = bench::SampleKeyText();
  auto info = std::make_unique<VerifyInfo>();
  auto result = std::make_unique<VerifyResult>();
  bench::FlatReply flat{0, info.get(), result.get()};
  CopyingSink sink;
  const int n309 = ParseReply(key.c_str(), in.reply309.data(), int(in.reply309.size()), &sink);
  const int f309 = bench::FlatParseReply(in.reply309.data(), int(in.reply309.size()), flat);
  const bool b309 = n309 > 0 && n309 == f309 && SameBytes(*sink.info, *info);
  const int n311 = ParseReply(key.c_str(), in.reply311.data(), int(in.reply311.size()), &sink);
  const int f311 = bench::FlatParseReply(in.reply311.data(), int(in.reply311.size()), flat);
  const bool b311 = n311 > 0 && n311 == f311 && SameBytes(*sink.result, *result);
  if (!b309 || !b311 || sink.nDeliveries != 2)
    fprintf(stderr, "bench_codec: the flat parser reads other records (309 %s, 311 %s)\n",
            b309 ? "same" : "differs", b311 ? "same" : "differs");
  return bSame && b309 && b311 && sink.nDeliveries == 2;
}

void ModuleEncodeBench(benchmark::State& state, const void* pRecord, int nSize) {
  ReplyContext context{};
  for (auto _ : state) {
    int nLength = 0;
    std::unique_ptr<unsigned char[]> packet = EncodeRequest(&context, pRecord, nSize, &nLength);
    benchmark::DoNotOptimize(packet.get());
  }
}

void Encode308Module(benchmark::State& state) {
  ModuleEncodeBench(state, g_pInputs->verify.get(), sizeof(VerifyRequest));
}
void Encode310Module(benchmark::State& state) {
  ModuleEncodeBench(state, g_pInputs->answer.get(), sizeof(AnswerRequest));
}

void Encode308Flat(benchmark::State& state) {
  auto out = std::make_unique<unsigned char[]>(9000);
  for (auto _ : state) benchmark::DoNotOptimize(bench::FlatEncodeVerify(*g_pInputs->verify, out.get(), 9000));
}
void Encode310Flat(benchmark::State& state) {
  auto out = std::make_unique<unsigned char[]>(9000);
  for (auto _ : state) benchmark::DoNotOptimize(bench::FlatEncodeAnswer(*g_pInputs->answer, out.get(), 9000));
}

void ModuleParseBench(benchmark::State& state, const Bytes& block) {
  const std::string key = bench::SampleKeyText();
  TouchingSink sink;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ParseReply(key.c_str(), block.data(), int(block.size()), &sink));
  }
}

void FlatParseBench(benchmark::State& state, const Bytes& block) {
  auto info = std::make_unique<VerifyInfo>();
  auto result = std::make_unique<VerifyResult>();
  bench::FlatReply reply{0, info.get(), result.get()};
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench::FlatParseReply(block.data(), int(block.size()), reply));
    benchmark::DoNotOptimize(reply.nCommand == REPLY_VERIFY_INFO ? info->ulResult : result->ulResult);
  }
}

void Parse309Module(benchmark::State& state) { ModuleParseBench(state, g_pInputs->reply309); }
void Parse311Module(benchmark::State& state) { ModuleParseBench(state, g_pInputs->reply311); }
void Parse309Flat(benchmark::State& state) { FlatParseBench(state, g_pInputs->reply309); }
void Parse311Flat(benchmark::State& state) { FlatParseBench(state, g_pInputs->reply311); }

// Two steps the module repeats inside one packet, to tell what the codec ratios are made of: a
// cipher's component pointer for one packet, and one Trace line with the Trace level off.
void PartCipherPointer(benchmark::State& state) {
  for (auto _ : state) {
    TRequestCipherPtr cipher;
    benchmark::DoNotOptimize(cipher.pComponent);
  }
}

void PartTraceLine(benchmark::State& state) {
  for (auto _ : state) {
    TLogBinding(0).Trace("chMbItemId : %d", 1);
  }
}

// Reply parsing through the framework: each reply opens once, for the nonce of the request it
// answers, so every iteration first encodes a request 308 and seals a reply for it; only the
// ParseReply is timed (manual time).
void FrameworkParseBench(benchmark::State& state, uint16_t ushCommand) {
  const std::string key = bench::SampleKeyText();
  TouchingSink sink;
  for (auto _ : state) {
    const Bytes reply =
        bench::SealedReply(ushCommand, ModuleEncode(g_pInputs->verify.get(), sizeof(VerifyRequest)));
    const auto start = std::chrono::steady_clock::now();
    const int nParsed = ParseReply(key.c_str(), reply.data(), int(reply.size()), &sink);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(nParsed);
    state.SetIterationTime(took.count());
  }
}

void Parse309Framework(benchmark::State& state) { FrameworkParseBench(state, REPLY_VERIFY_INFO); }
void Parse311Framework(benchmark::State& state) { FrameworkParseBench(state, REPLY_VERIFY_RESULT); }

// Through the framework the packets cannot be compared with the flat codec's: they must encode,
// and sealed replies must parse and reach the sink.
bool CheckFramework(const Inputs& in) {
  const Bytes verify = ModuleEncode(in.verify.get(), sizeof *in.verify);
  const bool bEncoded = !verify.empty() && !ModuleEncode(in.answer.get(), sizeof *in.answer).empty();
  const std::string key = bench::SampleKeyText();
  CopyingSink sink;
  bool bParsed = true;
  for (uint16_t ushCommand : {uint16_t(REPLY_VERIFY_INFO), uint16_t(REPLY_VERIFY_RESULT)}) {
    const Bytes reply = bench::SealedReply(ushCommand, ModuleEncode(in.verify.get(), sizeof *in.verify));
    bParsed &= ParseReply(key.c_str(), reply.data(), int(reply.size()), &sink) > 0;
  }
  if (!bEncoded || !bParsed || sink.nDeliveries != 2)
    fprintf(stderr, "bench_codec: through the framework the codec %s\n",
            bEncoded ? "does not open the sealed replies" : "encodes nothing");
  return bEncoded && bParsed && sink.nDeliveries == 2;
}

void RegisterTestFactoryCases() {
  // Module and flat form of each case stand side by side, so they run under the same conditions.
  benchmark::RegisterBenchmark("codec/encode308/module", Encode308Module);
  benchmark::RegisterBenchmark("codec/encode308/flat", Encode308Flat);
  benchmark::RegisterBenchmark("codec/encode310/module", Encode310Module);
  benchmark::RegisterBenchmark("codec/encode310/flat", Encode310Flat);
  benchmark::RegisterBenchmark("codec/parse309/module", Parse309Module);
  benchmark::RegisterBenchmark("codec/parse309/flat", Parse309Flat);
  benchmark::RegisterBenchmark("codec/parse311/module", Parse311Module);
  benchmark::RegisterBenchmark("codec/parse311/flat", Parse311Flat);
  benchmark::RegisterBenchmark("codec/part/cipher_pointer", PartCipherPointer);
  benchmark::RegisterBenchmark("codec/part/trace_line", PartTraceLine);
}

void RegisterFrameworkCases() {
  benchmark::RegisterBenchmark("codec/encode308/framework", Encode308Module);
  benchmark::RegisterBenchmark("codec/encode310/framework", Encode310Module);
  benchmark::RegisterBenchmark("codec/parse309/framework", Parse309Framework)->UseManualTime();
  benchmark::RegisterBenchmark("codec/parse311/framework", Parse311Framework)->UseManualTime();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bool bFramework = false;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--framework") != 0) {
      fprintf(stderr, "bench_codec: unknown argument %s (only --framework and the benchmark library's)\n",
              argv[i]);
      return 64;
    }
    bFramework = true;
  }
  std::unique_ptr<mosri_test::TestFactoryLibrary> factory;
  if (bFramework) {
    bench::LoadFactory();
  } else {
    factory = std::make_unique<mosri_test::TestFactoryLibrary>();
    if (!factory->Control()) {
      fprintf(stderr, "bench_codec: cannot load the test factory %s\n",
              mosri_test::TestFactoryPath().c_str());
      return 2;
    }
    // The check below compares results only; the journal is the fake library's own cost.
    (*factory)->SetJournal(0);
  }

  Inputs inputs;
  inputs.verify = bench::SampleVerifyRecord();
  inputs.reply309 = bench::SampleReply309();
  inputs.reply311 = bench::SampleReply311();
  // The answers go back to the questions as the flat parser reads them from reply 309.
  auto questions = std::make_unique<VerifyInfo>();
  auto unused = std::make_unique<VerifyResult>();
  bench::FlatReply reply{0, questions.get(), unused.get()};
  bench::FlatParseReply(inputs.reply309.data(), int(inputs.reply309.size()), reply);
  inputs.answer = bench::SampleAnswerRecord(questions->QuestionBlock, questions->ushSourceId,
                                            questions->ushDestinationId);
  g_pInputs = &inputs;
  if (!(bFramework ? CheckFramework(inputs) : CheckCodecsAgree(inputs))) return 1;

  if (bFramework) RegisterFrameworkCases();
  else RegisterTestFactoryCases();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
