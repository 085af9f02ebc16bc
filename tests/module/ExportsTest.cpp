// The seven exports of a module library, through a real loaded library (ModuleProbe.dll):
// look-up by name, the creator table, creation failures, the registry path, the dll-safe
// flag, MosriDllFreeMap, the unload notification and the leak report at unload.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Probe.h"
#include "TestText.h"
#include "mosri/Exports.h"
#include "platform/Win32.h"
#include "support/DebugCapture.h"
#include "support/ExportOf.h"
#include "support/TestPaths.h"
#include "testfactory/TestFactoryLibrary.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang answers through __has_feature, GCC through the macro tested below. Either way the leak
// checker's interface is included and LeakOnPurpose can use it.
#define MOSRI_TEST_LSAN 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define MOSRI_TEST_LSAN 1
#endif
#ifdef MOSRI_TEST_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace moduletest {
namespace {

// A component the test leaks on purpose (the leak report's subject).
void LeakOnPurpose(const void* pObject) {
#ifdef MOSRI_TEST_LSAN
  // Without this the leak checker would report the object at exit and fail a run whose tests all
  // passed.
  __lsan_ignore_object(pObject);
#else
  (void)pObject;
#endif
}

const char* const kExportNames[] = {"CreateComponent",  "GetComponentIDs",      "SetDLLRegistry",
                                    "SetFactoryHandle", "MosriDllCanUnloadNow", "MosriDllFreeMap",
                                    "MosriSetDllSafe"};

// ModuleProbe.dll loaded for one test, and its exports.
class ProbeLibrary {
 public:
  // When the load fails, the constructor returns early and the function pointers stay null. SetUp
  // checks hLibrary before any of them is called.
  ProbeLibrary() : hLibrary(LoadLibraryA((mosri_test::ExeDirectory() + "\\ModuleProbe.dll").c_str())) {
    if (!hLibrary) return;
    CreateComponent = mosri_test::ExportOf<PFN_CreateComponent>(hLibrary, "CreateComponent");
    GetComponentIDs = mosri_test::ExportOf<PFN_GetComponentIDs>(hLibrary, "GetComponentIDs");
    SetDLLRegistry = mosri_test::ExportOf<PFN_SetDLLRegistry>(hLibrary, "SetDLLRegistry");
    SetFactoryHandle = mosri_test::ExportOf<PFN_SetFactoryHandle>(hLibrary, "SetFactoryHandle");
    CanUnloadNow = mosri_test::ExportOf<PFN_MosriDllCanUnloadNow>(hLibrary, "MosriDllCanUnloadNow");
    FreeMap = mosri_test::ExportOf<PFN_MosriDllFreeMap>(hLibrary, "MosriDllFreeMap");
    SetDllSafe = mosri_test::ExportOf<PFN_MosriSetDllSafe>(hLibrary, "MosriSetDllSafe");
  }
  ~ProbeLibrary() { Unload(); }
  // Clearing the handle lets a test unload early without the destructor freeing the library a
  // second time. The function pointers keep their old values and must not be called afterwards.
  void Unload() {
    if (hLibrary) FreeLibrary(hLibrary);
    hLibrary = nullptr;
  }
  // The creator ID does not select the creator; it is a number kept with the component that shows
  // up again in the leak report.
  IProbe* Create(unsigned int nCreatorId = 0) {
    return static_cast<IProbe*>(CreateComponent(kProbeId, nCreatorId));
  }

  HMODULE hLibrary;
  PFN_CreateComponent CreateComponent = nullptr;
  PFN_GetComponentIDs GetComponentIDs = nullptr;
  PFN_SetDLLRegistry SetDLLRegistry = nullptr;
  PFN_SetFactoryHandle SetFactoryHandle = nullptr;
  PFN_MosriDllCanUnloadNow CanUnloadNow = nullptr;
  PFN_MosriDllFreeMap FreeMap = nullptr;
  PFN_MosriSetDllSafe SetDllSafe = nullptr;
};

class ExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp makes googletest skip the test body, so the tests can use both
    // libraries unchecked.
    ASSERT_NE(nullptr, m_probe.hLibrary) << "ModuleProbe.dll did not load";
    ASSERT_NE(nullptr, m_factory.Handle()) << "the test factory did not load";
    // Every unload notification of a test goes to the test factory.
    m_probe.SetFactoryHandle(m_factory.Handle());
  }

  std::string RegistryOf(IProbe* pProbe) {
    // The null path asks for the path stored in the module. The "unset" filling tells a buffer
    // that was never written from an empty path.
    char szOut[400] = "unset";
    pProbe->Registry(nullptr, szOut, sizeof szOut);
    return szOut;
  }

  // Members are destroyed in reverse order, and the probe library holds this factory's handle.
  // Swapping the two would unload the factory while the probe can still refer to it.
  mosri_test::TestFactoryLibrary m_factory;
  ProbeLibrary m_probe;  // unloaded before the factory
};

// Records the events of one probe; may release it from inside an event.
struct ProbeSink : IProbeEvents {
  int GetVersion() override { return 1; }
  void OnPoke(DWORD dwValue) override {
    Calls.push_back("OnPoke:" + std::to_string(dwValue));
    // The release comes from inside Poke, while the component's operation is still running.
    if (pReleaseOnPoke) pReleaseOnPoke->Release(0);
  }
  void OnShutdown(DWORD dwComponentId) override {
    Calls.push_back("OnShutdown:" + std::to_string(dwComponentId));
  }
  std::vector<std::string> Calls;
  IComponent* pReleaseOnPoke = nullptr;
};

TEST_F(ExportsTest, OnlyTheSevenExportsAreVisible) {
  for (const char* lpszName : kExportNames)
    EXPECT_NE(nullptr, GetProcAddress(m_probe.hLibrary, lpszName)) << lpszName;
  for (const char* lpszName : {"DllMain", "RegisterCreator", "FindCreator", "ModuleLockEnter", "DebugOutput",
                               "BoundedCopy", "OutputDebugStringA"})
    EXPECT_EQ(nullptr, GetProcAddress(m_probe.hLibrary, lpszName)) << lpszName;
}

TEST_F(ExportsTest, GetComponentIDsListsTheCreatorTable) {
  EXPECT_EQ(kProbeIdCount, m_probe.GetComponentIDs(nullptr, 0));
  // The -1 filling shows which slots were written. With room for 2, two IDs are stored but the
  // return value is still the full count, 3.
  int ids[5] = {-1, -1, -1, -1, -1};
  EXPECT_EQ(kProbeIdCount, m_probe.GetComponentIDs(ids, 2));
  EXPECT_EQ((std::vector<int>{kProbeId, kProbeId, -1, -1, -1}), std::vector<int>(ids, ids + 5));
  EXPECT_EQ(kProbeIdCount, m_probe.GetComponentIDs(ids, 5));
  EXPECT_EQ((std::vector<int>{kProbeId, kProbeId, kProbeNullId, -1, -1}), std::vector<int>(ids, ids + 5));
}

TEST_F(ExportsTest, CreateComponentUsesTheFirstCreatorOfAnId) {
  IProbe* pProbe = m_probe.Create();
  ASSERT_NE(nullptr, pProbe);
  EXPECT_EQ(kProbeId, pProbe->GetComponentID());
  EXPECT_EQ(1, pProbe->FromFirstCreator());
  EXPECT_EQ(8u, pProbe->Poke(7));
  pProbe->Release(0);
}

TEST_F(ExportsTest, CreateComponentFailuresWriteTwoLines) {
  // 9999 was never registered and ID 0 cannot be, so both fail at the look-up. kProbeNullId has a
  // creator that returns null and so gets a different first line. The second line prints the
  // creator ID unsigned: 0xFFFFFFFF appears as 4294967295.
  struct Case {
    int nComponentId;
    unsigned int nCreatorId;
    const char* lpszFirstLine;
  } const cases[] = {
      {9999, 7, "Mosri[Error]: Can't find the factory method of Component\n"},
      {0, 0, "Mosri[Error]: Can't find the factory method of Component\n"},
      {kProbeNullId, 0xFFFFFFFFu, "Mosri[Error]:CreateComponent method return NULL.\n"},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so its text holds the output of this one call.
    mosri_test::DebugCapture capture;
    EXPECT_EQ(nullptr, m_probe.CreateComponent(c.nComponentId, c.nCreatorId));
    EXPECT_EQ(std::string(c.lpszFirstLine) +
                  Printf("Mosri[Error]: ComponentID=%d CreatorID=%u", c.nComponentId, c.nCreatorId),
              capture.Text());
    EXPECT_EQ(1, m_probe.CanUnloadNow()) << "nothing recorded";
  }
}

TEST_F(ExportsTest, SetDLLRegistryKeepsPathsShorterThan260Characters) {
  IProbe* pProbe = m_probe.Create();
  ASSERT_NE(nullptr, pProbe);
  EXPECT_EQ("", RegistryOf(pProbe)) << "empty before the first SetDLLRegistry";
  // 259 characters and the terminator make 260 bytes, the longest path that is kept. The 300
  // characters below are not cut to fit: the stored path becomes empty.
  const std::string str259(259, 'r');
  EXPECT_EQ(0, m_probe.SetDLLRegistry(str259.c_str()));
  EXPECT_EQ(str259, RegistryOf(pProbe));
  EXPECT_EQ(0, m_probe.SetDLLRegistry(std::string(300, 's').c_str()));
  EXPECT_EQ("", RegistryOf(pProbe));
  EXPECT_EQ(0, m_probe.SetDLLRegistry("C:\\game\\Mosri.ini"));
  // A null path clears the one set just before.
  EXPECT_EQ(0, m_probe.SetDLLRegistry(nullptr));
  EXPECT_EQ("", RegistryOf(pProbe));
  char szOut[16] = "kept";
  // A path given by the caller is handed back as it is, although the module's own path is empty at
  // this point.
  pProbe->Registry("D:\\x.ini", szOut, sizeof szOut);
  EXPECT_STREQ("D:\\x.ini", szOut);
  pProbe->Release(0);
}

TEST_F(ExportsTest, SetFactoryHandleAndSetDllSafeReturnTheirArgument) {
  HMODULE hSome = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x5000));
  EXPECT_EQ(hSome, m_probe.SetFactoryHandle(hSome));
  // Puts the real handle back in place of the made-up one, which belongs to no loaded library.
  EXPECT_EQ(m_factory.Handle(), m_probe.SetFactoryHandle(m_factory.Handle()));
  EXPECT_EQ(0, m_probe.SetDllSafe(0));
  EXPECT_EQ(5, m_probe.SetDllSafe(5));
}

TEST_F(ExportsTest, DllSafeZeroKeepsComponentsAlive) {
  IProbe* pProbe = m_probe.Create();
  ASSERT_NE(nullptr, pProbe);
  ProbeSink sink;
  pProbe->Advise(static_cast<IProbeEvents*>(&sink), 0);
  m_probe.SetDllSafe(0);
  // With the flag at 0 this release has no effect: the component stays listed and fires no
  // OnShutdown. The event list at the end therefore holds a single OnShutdown, from the second
  // release.
  pProbe->Release(0);
  EXPECT_EQ(0, m_probe.CanUnloadNow());
  EXPECT_EQ(4u, pProbe->Poke(3)) << "still fully working";
  m_probe.SetDllSafe(1);
  pProbe->Release(0);
  EXPECT_EQ(1, m_probe.CanUnloadNow());
  EXPECT_EQ((std::vector<std::string>{"OnPoke:3", "OnShutdown:4001"}), sink.Calls);
}

TEST_F(ExportsTest, ReleaseFromAnEventDeletesAfterTheOperation) {
  IProbe* pProbe = m_probe.Create();
  ASSERT_NE(nullptr, pProbe);
  ProbeSink sink;
  sink.pReleaseOnPoke = pProbe;
  pProbe->Advise(static_cast<IProbeEvents*>(&sink), 0);
  mosri_test::DebugCapture capture;
  // The sink releases the component in the middle of this call, yet the result 9 + 1 = 10 still
  // comes back. OnShutdown follows OnPoke, since the deletion waits for the operation to end.
  EXPECT_EQ(10u, pProbe->Poke(9));
  EXPECT_EQ((std::vector<std::string>{"OnPoke:9", "OnShutdown:4001"}), sink.Calls);
  EXPECT_EQ(1, m_probe.CanUnloadNow());
  // Removing an address that is no longer listed would write two error lines.
  EXPECT_EQ("", capture.Text()) << "removed exactly once";
  EXPECT_EQ(m_probe.hLibrary, m_factory->LastNotifiedModule());
}

TEST_F(ExportsTest, FreeMapReleasesAutoFreeComponents) {
  IProbe* probes[3] = {m_probe.Create(), m_probe.Create(), m_probe.Create()};
  for (IProbe* pProbe : probes) ASSERT_NE(nullptr, pProbe);
  ProbeSink sinks[3];
  for (int i = 0; i < 3; ++i) {
    probes[i]->Advise(static_cast<IProbeEvents*>(&sinks[i]), 0);
    // Components 0 and 2 are marked, 1 is not. The first FreeMap therefore shuts down two and
    // leaves one, which keeps the module from being unloaded.
    probes[i]->SetAutoFree(i != 1);
  }
  m_probe.FreeMap();
  EXPECT_EQ(std::vector<std::string>{"OnShutdown:4001"}, sinks[0].Calls);
  EXPECT_EQ(std::vector<std::string>{}, sinks[1].Calls);
  EXPECT_EQ(std::vector<std::string>{"OnShutdown:4001"}, sinks[2].Calls);
  EXPECT_EQ(0, m_probe.CanUnloadNow());
  EXPECT_EQ(nullptr, m_factory->LastNotifiedModule()) << "one component is still alive";
  probes[1]->SetAutoFree(1);
  m_probe.FreeMap();  // the notification is sent under the lock the walk holds
  EXPECT_EQ(1, m_probe.CanUnloadNow());
  EXPECT_EQ(m_probe.hLibrary, m_factory->LastNotifiedModule());
}

TEST_F(ExportsTest, TheLastReleaseNotifiesTheFactoryOnce) {
  m_probe.SetDLLRegistry("C:\\game\\Mosri.ini");
  IProbe* pFirst = m_probe.Create();
  IProbe* pSecond = m_probe.Create();
  ASSERT_NE(nullptr, pFirst);
  ASSERT_NE(nullptr, pSecond);
  // Drops what the journal holds so far, so that it covers the two releases only.
  m_factory->Reset();
  pFirst->Release(0);
  EXPECT_EQ(std::vector<std::string>{}, TestFactoryJournal(m_factory.Control()));
  pSecond->Release(0);
  // For the notification the module has the factory create its own component, 361, hands it the
  // registry path, marks it auto-free and then notifies through it.
  EXPECT_EQ((std::vector<std::string>{"CreateComponent(361,0)", "CreateInstance(361,C:\\game\\Mosri.ini)",
                                      "SetAutoFree(361,1)", "NotifyModuleCanUnload"}),
            TestFactoryJournal(m_factory.Control()));
  EXPECT_EQ(m_probe.hLibrary, m_factory->LastNotifiedModule());

  // Again after the module has created and released a component anew.
  m_factory->Reset();
  m_probe.Create()->Release(0);
  EXPECT_EQ(1u, TestFactoryJournal(m_factory.Control(), {"NotifyModuleCanUnload"}).size());
}

TEST_F(ExportsTest, UnloadReportsLeakedComponents) {
  // The two creator IDs differ in width to check the padding of the report: 0x11 is printed as
  // 0x00000011.
  const std::vector<LeakedComponent> leaks = {{m_probe.Create(0x11), kProbeId, 0x11},
                                              {m_probe.Create(0xABCDEF01u), kProbeId, 0xABCDEF01u}};
  for (const LeakedComponent& leak : leaks) {
    ASSERT_NE(nullptr, leak.pComponent);
    LeakOnPurpose(leak.pComponent);
  }
  // Computed from the pointer values alone, before the library is gone.
  const std::vector<std::string> expected = LeakReportLines(leaks);

  mosri_test::DebugCapture capture;
  m_probe.Unload();  // the leaked components are neither released nor deleted
  EXPECT_EQ(expected, capture.Lines());
  EXPECT_EQ('\n', capture.Text().back());
}

TEST_F(ExportsTest, UnloadWithoutLeaksWritesNothing) {
  m_probe.Create()->Release(0);
  // Starts after the release, so only output of the unload itself can fail the test.
  mosri_test::DebugCapture capture;
  m_probe.Unload();
  EXPECT_EQ("", capture.Text());
}

}  // namespace
}  // namespace moduletest
