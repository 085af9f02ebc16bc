// Create / initialise / verify / release cycles through the built AuthAccount.dll against the
// test factory: each cycle must end with one signature and leave no component alive, and the
// process's resident memory must stay flat once warmed up. MOSRI_LIFETIME_CYCLES sets the
// count (2000 by default; 100000 for the long run under native-asan).
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LifetimeHost.h"
#include "ModuleLibrary.h"
#include "ResidentMemory.h"
#include "authaccount/AccountFixture.h"
#include "base/NoDestructor.h"
#include "mosri/Factory.h"
#include "soak/EnvNumber.h"

namespace lifetimetest {
namespace {

using authtest::Bytes;

// Growth allowed between the end of the warm-up and the last cycle: a few pages of heap and
// allocator bookkeeping, far below what a leak of one small block per cycle adds up to over a
// long run.
const long kToleranceKiB = 1024;

class Cycles {
 public:
  Cycles(ITestFactoryControl* pFactory, const ModuleLibrary& module)
      : m_pFactory(pFactory), m_module(module) {
    authtest::ReplyHead head;
    const uint16_t ids[3] = {11, 12, 13};
    const std::string texts[3] = {"q1", "q2", "q3"};
    m_reply309 = authtest::Reply309(
        head, "", authtest::ByteWriter().U8(0).U8(1).Raw(authtest::QuestionsItem(ids, texts, 3)).Get());
    head.ulResult = 0;
    m_reply311 = authtest::Reply311(head, Bytes(32, 0x6B), "");
  }

  // One whole cycle; "" when it went as it must, else what went wrong.
  std::string Run() {
    m_pFactory->Reset();
    m_pFactory->SetLogFlags(MOSRI_LOG_ERROR | MOSRI_LOG_TRACE, 0);
    m_pFactory->SetRegistry(1, 1, authtest::kRootPath);
    IComponent* pComponent = m_module.Create();
    if (!pComponent) return "CreateComponent(1250, 0) gave null";
    LifetimeHost host;
    host.pAccount = static_cast<IAuthAccount*>(pComponent);
    std::string strFailure = Verify(host);
    host.pAccount->Release(0);
    if (strFailure.empty() && m_module.CanUnloadNow() != 1) strFailure = "the module still has components";
    if (strFailure.empty() && m_pFactory->LiveComponentCount(0) != 0)
      strFailure = std::to_string(m_pFactory->LiveComponentCount(0)) + " factory components alive";
    return strFailure;
  }

 private:
  std::string Verify(LifetimeHost& host) {
    IAuthAccount* pAccount = host.pAccount;
    pAccount->Advise(static_cast<IAuthAccountEvents*>(&host), 0);
    pAccount->SetBusinessCode(authtest::kBusinessCode);
    if (pAccount->Initialize(nullptr) != 1) return "Initialize failed";
    if (pAccount->SetLoginInfo(authtest::kUin, authtest::kLoginKey, sizeof authtest::kLoginKey,
                               authtest::kLoginKey, sizeof authtest::kLoginKey) != 1)
      return "SetLoginInfo failed";
    if (pAccount->VerifyAuthSignature(1, 2, 3, 4, 20002, 500, nullptr, 0) != 1)
      return "VerifyAuthSignature failed";
    m_pFactory->FireConnectSuccess();
    m_pFactory->FireReceive(m_reply309.data(), static_cast<int>(m_reply309.size()));
    if (host.nQuestions != 1 || host.dwAnswerResult != 1) return "the answer did not go out";
    m_pFactory->FireReceive(m_reply311.data(), static_cast<int>(m_reply311.size()));
    if (host.nSignatures != 1 || host.nErrors != 0) return "the verification did not end in one signature";
    return "";
  }

  ITestFactoryControl* m_pFactory;
  const ModuleLibrary& m_module;
  Bytes m_reply309;
  Bytes m_reply311;
};

TEST(LifetimeTest, CyclesLeaveNothingAliveAndMemoryFlat) {
  ITestFactoryControl* pFactory = authtest::AuthAccountTest::Factory();
  ASSERT_NE(nullptr, pFactory);
  // Loaded for the rest of the process, as a host keeps it while it verifies (never freed:
  // see docs/reliability.md on what an unload of the library leaves behind on Linux).
  static const NoDestructor<ModuleLibrary> s_module;
  const ModuleLibrary& module = *s_module;
  ASSERT_TRUE(module.Loaded()) << "AuthAccount.dll or its exports not found";
  const uint32_t nCycles = std::max<uint32_t>(mosri_test::EnvNumber("MOSRI_LIFETIME_CYCLES", 2000), 10);
  const uint32_t nWarmUp = std::max<uint32_t>(nCycles / 10, 1);
  const uint32_t nStep = std::max<uint32_t>(nCycles / 10, 1);

  Cycles cycles(pFactory, module);
  long nBaselineKiB = -1;
  std::vector<long> curve;
  for (uint32_t i = 1; i <= nCycles; ++i) {
    const std::string strFailure = cycles.Run();
    ASSERT_EQ("", strFailure) << "cycle " << i;
    if (i == nWarmUp) nBaselineKiB = ResidentKiB();
    if (i % nStep == 0) curve.push_back(ResidentKiB());
  }

  printf("lifetime: %u cycles; resident KiB after each tenth:", nCycles);
  for (long nKiB : curve) printf(" %ld", nKiB);
  printf("\n");
  if (nBaselineKiB < 0 || curve.back() < 0) {
    printf("lifetime: this platform does not report resident memory; the flat-memory check is skipped\n");
    return;
  }
  if (UnderMemoryTool()) {
    printf(
        "lifetime: under valgrind or ThreadSanitizer, whose own memory grows; the flat-memory check is "
        "skipped\n");
    return;
  }
  EXPECT_LE(curve.back() - nBaselineKiB, kToleranceKiB)
      << "resident memory grew from " << nBaselineKiB << " KiB after the warm-up to " << curve.back()
      << " KiB";
}

}  // namespace
}  // namespace lifetimetest
