// The built AuthAccount.dll as a host meets it: loaded by file name, component 1250 made
// through its CreateComponent export with the test factory given as the framework, a whole
// verification through IAuthAccount, and the module free to unload once it is released.
#include <string.h>

#include "AccountFixture.h"
#include "mosri/Exports.h"
#include "platform/Win32.h"
#include "support/ExportOf.h"
#include "support/TestPaths.h"

namespace authtest {
namespace {

class ModuleLibraryTest : public AuthAccountTest {
 protected:
  ModuleLibraryTest() {
    // The fixture's in-process component is not used here.
    ReleaseAccount();
    const std::string strPath = mosri_test::ExeDirectory() + "\\AuthAccount.dll";
    m_hModule = LoadLibraryA(strPath.c_str());
    if (!m_hModule) {
      ADD_FAILURE() << "cannot load " << strPath;
      return;
    }
    auto pfnSetFactory = mosri_test::ExportOf<PFN_SetFactoryHandle>(m_hModule, "SetFactoryHandle");
    auto pfnCreate = mosri_test::ExportOf<PFN_CreateComponent>(m_hModule, "CreateComponent");
    m_pfnCanUnload = mosri_test::ExportOf<PFN_MosriDllCanUnloadNow>(m_hModule, "MosriDllCanUnloadNow");
    if (!pfnSetFactory || !pfnCreate || !m_pfnCanUnload) {
      ADD_FAILURE() << "exports missing";
      return;
    }
    pfnSetFactory(GetModuleHandleA("MosFact.dll"));
    IComponent* pComponent = pfnCreate(MOSRI_ID_AUTH_ACCOUNT, 0);
    if (!pComponent) {
      ADD_FAILURE() << "CreateComponent(1250, 0) gave null";
      return;
    }
    m_pAccount = static_cast<IAuthAccount*>(pComponent);
    m_pAccount->Advise(static_cast<IAuthAccountEvents*>(&m_sink), 0);
    Factory()->ClearCalls();
  }
  ~ModuleLibraryTest() override {
    if (m_pAccount) ReleaseAccount();
    if (m_hModule) FreeLibrary(m_hModule);
  }

  HMODULE m_hModule = nullptr;
  PFN_MosriDllCanUnloadNow m_pfnCanUnload = nullptr;
};

TEST_F(ModuleLibraryTest, WholeVerificationThroughTheLibrary) {
  ASSERT_TRUE(m_pAccount);
  EXPECT_EQ(1250, m_pAccount->GetComponentID());
  EXPECT_EQ(0, m_pfnCanUnload());
  MakeReady();
  ReachAnswering();
  RequestFrame frame = Frame308();
  ExpectSent308(frame, Operation());

  QuestionBlock answers = {};
  answers.Answer.chItemCount = 1;
  answers.Answer.Items[0].chMbItemId = MB_ITEM_TEXT;
  strcpy(answers.Answer.Items[0].szText, "1234");
  ASSERT_EQ(1u, m_pAccount->VerifyAnswer(&answers));
  ExpectSent310(Frame310(0x1234, 0x5678), 1, AnswerItem(MB_ITEM_TEXT, ByteWriter().Text8("1234").Get()));

  ReplyHead head;
  head.ulResult = 0;
  const Bytes sppKey(32, 0x6B);
  Bytes reply = Reply311(head, sppKey, "");
  ASSERT_EQ(1, Factory()->FireReceive(reply.data(), int(reply.size())));
  ASSERT_EQ(2u, m_sink.Events.size());
  EXPECT_EQ("OnAuthSignature", m_sink.Events[1].strKind);
  EXPECT_EQ(sppKey, m_sink.Events[1].SppKey);
  EXPECT_TRUE(m_debug.Contains(TraceLine("CAuthAccount::Initialize(), result = 1")));

  ReleaseAccount();
  EXPECT_EQ(1, m_pfnCanUnload());
  EXPECT_EQ(0, Factory()->LiveComponentCount(0));
}

}  // namespace
}  // namespace authtest
