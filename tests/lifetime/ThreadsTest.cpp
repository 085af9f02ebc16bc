// Several threads each creating, initialising and releasing components of their own at once,
// through the framework's factory (bin/MosFact.dll) as a host does: the module's lock, its
// live-component table and the unload notification are shared by all of them. No thread runs
// the event pump, so every component stays on the thread that made it.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "FrameworkFixture.h"
#include "mosri/AuthAccount.h"
#include "mosri/Exports.h"
#include "soak/EnvNumber.h"
#include "support/ExportOf.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace lifetimetest {
namespace {

class QuietHost : public IAuthAccountEvents {
 public:
  int GetVersion() override { return 1; }
  void OnAuthSignature(const unsigned char*, DWORD) override {}
  void OnAuthError(const AuthError*) override {}
  void OnVerifyQuestion(const QuestionBlock*) override {}
};

// One component's life on the calling thread; "" when every step worked.
std::string OneComponent(const std::string& strRegistry) {
  ComponentFactory* pFactory = fwtest::Factory();
  IComponent* pComponent = pFactory->CreateInstance(MOSRI_ID_AUTH_ACCOUNT, strRegistry.c_str());
  if (!pComponent) return "CreateInstance(1250) gave null";
  IAuthAccount* pAccount = static_cast<IAuthAccount*>(pComponent);
  QuietHost host;
  IEventSource* pSource = pAccount;
  pSource->Advise(static_cast<IAuthAccountEvents*>(&host), 0);
  std::string strFailure;
  pAccount->SetBusinessCode(7);
  const unsigned char key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  if (pAccount->Initialize(nullptr) != 1) {
    strFailure = "Initialize failed";
  } else if (pAccount->SetLoginInfo(10001, key, 16, key, 16) != 1) {
    strFailure = "SetLoginInfo failed";
  } else if (pAccount->VerifyAuthSignature(1, 2, 3, 4, 5, 6, nullptr, 0) != 1) {
    strFailure = "VerifyAuthSignature failed";
  }
  pSource->Unadvise(static_cast<IAuthAccountEvents*>(&host));
  if (pFactory->ReleaseInstance(pComponent) != 1) strFailure = "ReleaseInstance refused it";
  return strFailure;
}

TEST(ThreadsTest, ThreadsCreateAndReleaseTheirOwnComponentsAtOnce) {
  ASSERT_NE(nullptr, fwtest::Factory());
  mosri_test::TempDir dir;
  dir.MakeDir("config");
  // Port 9 (discard) on loopback: the connections are requested, never completed in a pump.
  dir.WriteText("config\\OndiSvrs.xml",
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Servers><AuthServer>"
                "<Server host=\"127.0.0.1\" port=\"9\"/></AuthServer></Servers>\n");
  const std::string strModule = mosri_test::ExeDirectory() + "\\AuthAccount.dll";
  const std::string strRegistry =
      dir.WriteText("Mosri.ini", "[1250]\nDLL=" + strModule +
                                     "\n[mosri_rootpath]\nmosri_rootpath_data=" + dir.Path() + "\n");
  // Our own reference keeps the module in the process after the factory unloads it (see
  // docs/reliability.md on what an unload leaves behind on Linux).
  static const HMODULE hModule = LoadLibraryA(strModule.c_str());
  ASSERT_NE(nullptr, hModule);
  auto pfnCanUnload = mosri_test::ExportOf<PFN_MosriDllCanUnloadNow>(hModule, "MosriDllCanUnloadNow");
  ASSERT_NE(nullptr, pfnCanUnload);
  // One component first, on this thread: the module-wide path caches are filled on first use
  // without a lock, by design, so the first use must not race.
  ASSERT_EQ("", OneComponent(strRegistry));

  const int nThreads = 4;
  const uint32_t nRounds = mosri_test::EnvNumber("MOSRI_LIFETIME_THREAD_ROUNDS", 200);
  std::vector<std::string> failures(nThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < nThreads; ++t) {
    threads.emplace_back([&, t] {
      for (uint32_t i = 0; i < nRounds && failures[t].empty(); ++i) {
        const std::string strFailure = OneComponent(strRegistry);
        if (!strFailure.empty()) failures[t] = "round " + std::to_string(i) + ": " + strFailure;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(std::vector<std::string>(nThreads), failures);
  EXPECT_EQ(1, pfnCanUnload());
  // What the released TCP clients left in the pump is delivered to nobody.
  fwtest::Pump(0);
  EXPECT_EQ(1, pfnCanUnload());
}

}  // namespace
}  // namespace lifetimetest
