// Component pointers against the test factory: what each pointer type hands to the factory,
// how components are given back, the failure messages, and CreateSubComponent.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FactoryFixture.h"
#include "runtime/MosriPtr.h"
#include "support/DebugCapture.h"
#include "support/TempDir.h"

using mosri_test::DebugCapture;
using mosri_test::FactoryFixture;
using mosri_test::TempDir;
using Lines = std::vector<std::string>;

namespace {

// The expected journal lines are built from the fixture's path, so they follow it if it changes.
const std::string kRegistry = FactoryFixture::kRegistryPath;

// Builds a pointer, checks it holds its component and factory, and lets it go.
template <class TPtr>
void Hold() {
  // The pointer lives and dies inside this function, so once Hold returns the journal covers its
  // release as well as its creation.
  TPtr ptr;
  EXPECT_NE(ptr.pComponent, nullptr);
  EXPECT_NE(ptr.pFactory, nullptr);
}

}  // namespace

class MosriPtrTest : public FactoryFixture {};

TEST_F(MosriPtrTest, EachPointerTypeCreatesAndGivesBack) {
  struct Case {
    const char* lpszName;
    std::function<void()> pfnHold;
    Lines expected;
  } cases[] = {
      {"root-path store",
       Hold<TRootPathPtr>,
       {"CreateComponent(361,0)", "CreateInstance(991," + kRegistry + ")", "SetAutoFree(991,0)",
        "ReleaseInstance(991)"}},
      {"request cipher",
       Hold<TRequestCipherPtr>,
       {"CreateComponent(361,0)", "CreateInstance(1046,(null))", "SetAutoFree(1046,0)",
        "ReleaseInstance(1046)"}},
      {"reply cipher",
       Hold<TReplyCipherPtr>,
       {"CreateComponent(361,0)", "CreateInstance(1054,(null))", "SetAutoFree(1054,0)",
        "ReleaseInstance(1054)"}},
      // The notification pointer leaves its instance to the factory's own free-all step.
      {"unload notification",
       Hold<TFactoryNotifyPtr>,
       {"CreateComponent(361,0)", "CreateInstance(361," + kRegistry + ")", "SetAutoFree(361,1)"}},
      {"general pointer, empty path",
       [] { TTimerPtr ptr("", MOSRI_ID_TIMER); },
       {"CreateComponent(361,0)", "CreateInstance(50," + kRegistry + ")", "SetAutoFree(50,0)",
        "ReleaseInstance(50)"}},
      {"general pointer, own path",
       [] { TTcpClientPtr ptr("D:\\x\\y.ini", MOSRI_ID_TCP_CLIENT); },
       {"CreateComponent(361,0)", "CreateInstance(1131,D:\\x\\y.ini)", "SetAutoFree(1131,0)",
        "ReleaseInstance(1131)"}},
  };
  for (Case& c : cases) {
    m_factory->ClearCalls();
    c.pfnHold();
    EXPECT_EQ(Journal(), c.expected) << c.lpszName;
  }
  EXPECT_EQ(m_factory->LiveComponentCount(0), 0);
}

TEST_F(MosriPtrTest, DeclinedReleaseFallsBackToTheComponentsOwnRelease) {
  m_factory->SetReleaseInstanceResult(0);
  { TRootPathPtr store; }
  EXPECT_EQ(Journal({"ReleaseInstance", "Release("}), (Lines{"ReleaseInstance(991)", "Release(991,0)"}));
  EXPECT_EQ(m_factory->LiveComponentCount(0), 0);

  // Given back through the factory: the component's own Release is not called.
  m_factory->SetReleaseInstanceResult(1);
  m_factory->ClearCalls();
  { TRequestCipherPtr cipher; }
  EXPECT_EQ(Journal({"ReleaseInstance", "Release("}), (Lines{"ReleaseInstance(1046)"}));
}

TEST_F(MosriPtrTest, RegistryPathNeverSetGivesAnEmptyText) {
  // A null registry path, and a null own path on top of it, both reach the factory as an empty
  // text: the journal shows nothing after the comma, where a null argument shows as (null), as it
  // does for the ciphers.
  SetRegistryPath(nullptr);
  { TRootPathPtr store; }
  { TTcpClientPtr client(nullptr, MOSRI_ID_TCP_CLIENT); }
  EXPECT_EQ(Journal({"CreateInstance"}), (Lines{"CreateInstance(991,)", "CreateInstance(1131,)"}));
}

TEST_F(MosriPtrTest, NothingCreatedMeansNothingToRelease) {
  DebugCapture capture;
  m_factory->RefuseComponent(MOSRI_ID_ROOT_PATH, 1);
  {
    TRootPathPtr store;
    EXPECT_EQ(store.pComponent, nullptr);
    EXPECT_NE(store.pFactory, nullptr);
  }
  {
    TComponentPtr unnamed(nullptr, 0);  // ID 0 is reported, and still asked for
    EXPECT_EQ(unnamed.pComponent, nullptr);
  }
  EXPECT_EQ(Journal(), (Lines{"CreateComponent(361,0)", "CreateInstance(991," + kRegistry + ")",
                              "CreateComponent(361,0)", "CreateInstance(0," + kRegistry + ")"}));
  EXPECT_EQ(capture.Text(), "[Mosri_Error] TMosriPtr with ComponentId = 0\n");
}

TEST_F(MosriPtrTest, FactoryFailuresAreReported) {
  TempDir dir;
  const std::string strBrokenIni = dir.WriteText("Mosri.ini", "[361]\nDLL=NoSuchLibrary.dll\n");
  struct Case {
    const char* lpszName;
    std::function<void()> pfnArrange;
    std::string strMessages;
  } cases[] = {
      {"export gives no factory", [this] { m_factory->SetFactoryExportNull(1); },
       "[Mosri_Error] CreateComponent(ComponentId=361) return null.\n"
       "[Mosri_Error] Create ComponentFactory in MosFact.dll Fail\n"},
      // The test program exports no CreateComponent.
      {"library without the export", [] { SetFactoryHandleOfModule(GetModuleHandleA(nullptr)); },
       "[Mosri_Error] Can't find CreateComponent().\n"
       "[Mosri_Error] Create ComponentFactory in MosFact.dll Fail\n"},
      {"library not loadable",
       [&] {
         SetFactoryHandleOfModule(nullptr);
         SetRegistryPath(strBrokenIni.c_str());
       },
       "[Mosri_Error] Load MosFact.dll Fail.\n"},
  };
  for (Case& c : cases) {
    c.pfnArrange();
    DebugCapture capture;
    {
      TRootPathPtr store;
      EXPECT_EQ(store.pFactory, nullptr) << c.lpszName;
      EXPECT_EQ(store.pComponent, nullptr) << c.lpszName;
    }
    EXPECT_EQ(capture.Text(), c.strMessages) << c.lpszName;
    EXPECT_TRUE(Journal({"CreateInstance"}).empty()) << c.lpszName;
    m_factory->Reset();
    SetUp();
  }
}

TEST_F(MosriPtrTest, FirstVariantFollowsTheIniChainWithoutAFactoryHandle) {
  TempDir dir;
  const std::string strIni = dir.WriteText("Mosri.ini", "[361]\nDLL=" + mosri_test::TestFactoryPath() + "\n");
  SetFactoryHandleOfModule(nullptr);
  SetRegistryPath(strIni.c_str());
  {
    TRootPathPtr store;
    EXPECT_NE(store.pComponent, nullptr);
  }
  // A general pointer with an empty path starts the chain at the registry path too.
  {
    TTimerPtr timer("", MOSRI_ID_TIMER);
    EXPECT_NE(timer.pComponent, nullptr);
  }
  // A general pointer's own path starts the chain, and is what the factory receives.
  SetRegistryPath(nullptr);
  {
    TTcpClientPtr client(strIni.c_str(), MOSRI_ID_TCP_CLIENT);
    EXPECT_NE(client.pComponent, nullptr);
  }
  EXPECT_EQ(Journal({"CreateInstance"}),
            (Lines{"CreateInstance(991," + strIni + ")", "CreateInstance(50," + strIni + ")",
                   "CreateInstance(1131," + strIni + ")"}));
}

TEST_F(MosriPtrTest, SecondVariantTakesTheLoadedLibraryAndIgnoresTheFactoryHandle) {
  SetFactoryHandleOfModule(GetModuleHandleA(nullptr));  // would fail: no export there
  DebugCapture capture;
  {
    TReplyCipherPtr cipher;
    EXPECT_NE(cipher.pComponent, nullptr);
  }
  // Had the cipher pointer used the handle, the messages for a library without the export would be
  // here, as in FactoryFailuresAreReported.
  EXPECT_EQ(capture.Text(), "");
}

TEST_F(MosriPtrTest, CreateSubComponentMovesTheComponentIntoTheField) {
  ITcpClient* pClient = nullptr;
  ASSERT_EQ(CreateSubComponent(&pClient, MOSRI_ID_TCP_CLIENT, nullptr), 1);
  ASSERT_NE(pClient, nullptr);
  IComponent* pTimer = nullptr;
  ASSERT_EQ(CreateSubComponentRaw(&pTimer, MOSRI_ID_TIMER, nullptr), 1);
  ASSERT_NE(pTimer, nullptr);
  EXPECT_EQ(Journal({"CreateInstance", "SetAutoFree", "Release"}),
            (Lines{"CreateInstance(1131," + kRegistry + ")", "SetAutoFree(1131,0)",
                   "CreateInstance(50," + kRegistry + ")", "SetAutoFree(50,0)"}));
  EXPECT_EQ(m_factory->LiveComponentCount(MOSRI_ID_TCP_CLIENT), 1);
  EXPECT_EQ(pClient->GetComponentID(), MOSRI_ID_TCP_CLIENT);
  pClient->Release(0);
  pTimer->Release(0);
  EXPECT_EQ(m_factory->LiveComponentCount(0), 0);
}

TEST_F(MosriPtrTest, CreateSubComponentFailureLeavesTheFieldAlone) {
  ITimer* const pBefore = reinterpret_cast<ITimer*>(0x1234);
  ITimer* pTimer = pBefore;
  m_factory->RefuseComponent(MOSRI_ID_TIMER, 1);
  EXPECT_EQ(CreateSubComponent(&pTimer, MOSRI_ID_TIMER, nullptr), 0);
  EXPECT_EQ(pTimer, pBefore);

  m_factory->SetFactoryExportNull(1);
  EXPECT_EQ(CreateSubComponent(&pTimer, MOSRI_ID_TIMER, nullptr), 0);
  EXPECT_EQ(pTimer, pBefore);

  m_factory->Reset();
  EXPECT_EQ(CreateSubComponent<ITimer>(nullptr, MOSRI_ID_TIMER, nullptr), 0);
  EXPECT_EQ(CreateSubComponentRaw(nullptr, MOSRI_ID_TIMER, nullptr), 0);
  EXPECT_TRUE(Journal().empty());  // without a field nothing is asked for
}

TEST_F(MosriPtrTest, FindLoadedFactory) {
  DebugCapture capture;
  EXPECT_NE(FindLoadedFactory(), nullptr);
  EXPECT_EQ(Journal(), (Lines{"CreateComponent(361,0)"}));

  m_factory->SetFactoryExportNull(1);
  EXPECT_EQ(FindLoadedFactory(), nullptr);
  EXPECT_EQ(capture.Text(), "Invoke CreateComponent() in MosFact.dll return null.\n");
}
