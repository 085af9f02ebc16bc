// Components of several threads created and released at once: the module lock keeps the
// creator table and ComponentMap whole. Each component stays on the thread that made it.
#include <thread>
#include <vector>

#include "ModuleFixture.h"

namespace moduletest {
namespace {

// Keeps no counters: the threads share nothing but the module's own state.
class CPlain : public TEventComponent<ITestComponent, ITestEvents, kQuietId> {
 public:
  static IComponent* Create() { return new CPlain; }
  void Guarded(const std::function<void()>& fnBody) override {
    TCallGuard guard(this);
    fnBody();
  }
  void Uninitialize() override {}
};

TCreatorRegistration g_PlainCreator(kQuietId, &CPlain::Create);

TEST_F(ModuleTest, ThreadsCreateAndReleaseConcurrently) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 500;
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < kRounds; ++i) {
        IComponent* pComponent = CreateModuleComponent(kQuietId, static_cast<unsigned>(t));
        if (!pComponent || LiveComponentCount() < 1) ++failures[t];
        if (pComponent) pComponent->Release(0);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(std::vector<int>(kThreads, 0), failures);
  EXPECT_EQ(0, LiveComponentCount());
}

}  // namespace
}  // namespace moduletest
