// AuthAccount.dll as the factory library loads it: the seven exports by name and a creator
// table that offers component 1250 alone.
#include <string>

#include <gtest/gtest.h>

#include "mosri/Exports.h"
#include "platform/Win32.h"
#include "support/DebugCapture.h"
#include "support/ExportOf.h"
#include "support/TestPaths.h"

namespace {

TEST(AuthAccountDll, OffersComponent1250ThroughTheSevenExports) {
  HMODULE hLibrary = LoadLibraryA((mosri_test::ExeDirectory() + "\\AuthAccount.dll").c_str());
  ASSERT_NE(nullptr, hLibrary);
  for (const char* lpszName : {"CreateComponent", "GetComponentIDs", "SetDLLRegistry", "SetFactoryHandle",
                               "MosriDllCanUnloadNow", "MosriDllFreeMap", "MosriSetDllSafe"})
    EXPECT_NE(nullptr, GetProcAddress(hLibrary, lpszName)) << lpszName;
  for (const char* lpszName : {"DllMain", "RegisterCreator", "DebugOutput"})
    EXPECT_EQ(nullptr, GetProcAddress(hLibrary, lpszName)) << lpszName;

  auto pfnIds = mosri_test::ExportOf<PFN_GetComponentIDs>(hLibrary, "GetComponentIDs");
  auto pfnCanUnload = mosri_test::ExportOf<PFN_MosriDllCanUnloadNow>(hLibrary, "MosriDllCanUnloadNow");
  ASSERT_NE(nullptr, pfnIds);
  ASSERT_NE(nullptr, pfnCanUnload);
  EXPECT_EQ(1, pfnIds(nullptr, 0));
  int nId = 0;
  EXPECT_EQ(1, pfnIds(&nId, 1));
  EXPECT_EQ(MOSRI_ID_AUTH_ACCOUNT, nId);
  EXPECT_EQ(1, pfnCanUnload());

  mosri_test::DebugCapture capture;
  FreeLibrary(hLibrary);
  EXPECT_EQ("", capture.Text()) << "no component, no leak report";
}

}  // namespace
