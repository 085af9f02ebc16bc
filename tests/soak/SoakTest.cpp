// The randomized soak: many verifications in one process, each with a fault drawn from a
// seeded generator. The seed is printed; MOSRI_SOAK_SEED repeats a run, MOSRI_SOAK_COUNT sets
// its length (1000 by default, 10000 for the full run).
#include <stdio.h>
#include <time.h>

#include <map>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "EnvNumber.h"
#include "SoakDriver.h"
#include "authaccount/AccountFixture.h"
#include "module/ModuleHost.h"

namespace soaktest {
namespace {

using mosri_test::EnvNumber;

// Stop reporting after this many failed verifications; the run still counts them all.
const int kReportedFailures = 10;

TEST(SoakTest, RandomFaultsEndInExactlyOneTerminalEventAndLeakNothing) {
  ITestFactoryControl* pFactory = authtest::AuthAccountTest::Factory();
  ASSERT_NE(nullptr, pFactory);
  // Mixed with the calendar time: some runtimes give random_device a fixed sequence.
  const uint32_t dwSeed =
      EnvNumber("MOSRI_SOAK_SEED", std::random_device{}() ^ static_cast<uint32_t>(time(nullptr)));
  const uint32_t nCount = EnvNumber("MOSRI_SOAK_COUNT", 1000);
  printf("soak: MOSRI_SOAK_SEED=%u MOSRI_SOAK_COUNT=%u\n", dwSeed, nCount);
  RecordProperty("seed", std::to_string(dwSeed));

  SoakRandom random(dwSeed);
  // Near the wrap of the tick count, so the run crosses it.
  SoakDriver driver(random, pFactory, 0xFFF00000u + random.Below(0x80000));
  std::map<std::string, int> outcomes;
  std::map<std::string, int> faults;
  int nFailed = 0;
  for (uint32_t i = 0; i < nCount; ++i) {
    const Plan plan = random.DrawPlan();
    ++faults[FaultName(plan.eFault)];
    const std::string strOutcome = driver.Run(plan);
    if (!strOutcome.empty()) {
      ++outcomes[strOutcome];
      continue;
    }
    ++outcomes["FAILED"];
    if (++nFailed <= kReportedFailures)
      ADD_FAILURE() << "verification " << i << " (" << Describe(plan) << "), seed " << dwSeed << ": "
                    << driver.Failure();
    // Start the next one on a fresh component.
    driver.ReleaseAndCheck();
  }
  EXPECT_TRUE(driver.ReleaseAndCheck()) << driver.Failure();
  EXPECT_EQ(0, nFailed) << "seed " << dwSeed;

  printf("soak: faults drawn:");
  for (const auto& fault : faults) printf(" %s %d;", fault.first.c_str(), fault.second);
  printf("\nsoak: outcomes:");
  for (const auto& outcome : outcomes) printf(" %s %d;", outcome.first.c_str(), outcome.second);
  printf("\n");
  fflush(stdout);
}

}  // namespace
}  // namespace soaktest
