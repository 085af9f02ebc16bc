// The factory: built-in components, the component registry, releasing and deferred unloading.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FrameworkFixture.h"
#include "mosri/Exports.h"
#include "support/DebugCapture.h"
#include "support/ExportOf.h"
#include "support/FileKinds.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

using fwtest::Factory;

std::string PluginPath() { return mosri_test::ExeDirectory() + "\\fwplugin\\FwPlugin.dll"; }

TEST(Factory, ExportHandsOutOneFactory) {
  ASSERT_NE(Factory(), nullptr);
  auto pfnCreate = mosri_test::ExportOf<PFN_CreateComponent>(fwtest::FrameworkLibrary(), "CreateComponent");
  EXPECT_EQ(pfnCreate(MOSRI_ID_FACTORY, 0), static_cast<IComponent*>(Factory()));
  EXPECT_EQ(pfnCreate(MOSRI_ID_TCP_CLIENT, 0), nullptr);
  EXPECT_EQ(Factory()->GetComponentID(), MOSRI_ID_FACTORY);
  // The factory asked for itself is itself; releasing it changes nothing.
  EXPECT_EQ(Factory()->CreateInstance(MOSRI_ID_FACTORY, ""), static_cast<IComponent*>(Factory()));
  EXPECT_EQ(Factory()->ReleaseInstance(Factory()), 1);
  Factory()->Release(0);
  EXPECT_EQ(Factory()->GetComponentID(), MOSRI_ID_FACTORY);
}

TEST(Factory, MakesTheBuiltInComponents) {
  ASSERT_NE(Factory(), nullptr);
  for (int nId : {MOSRI_ID_TCP_CLIENT, MOSRI_ID_TIMER, MOSRI_ID_REQUEST_CIPHER, MOSRI_ID_REPLY_CIPHER,
                  MOSRI_ID_ROOT_PATH}) {
    SCOPED_TRACE(nId);
    IComponent* pComponent = Factory()->CreateInstance(nId, nullptr);
    ASSERT_NE(pComponent, nullptr);
    EXPECT_EQ(pComponent->GetComponentID(), nId);
    EXPECT_EQ(pComponent->GetVersion(), 1);
    pComponent->SetAutoFree(1);
    EXPECT_EQ(pComponent->GetAutoFree(), 1);
    EXPECT_EQ(Factory()->ReleaseInstance(pComponent), 1);
  }
}

TEST(Factory, ReleaseInstanceDeclinesWhatItDidNotMake) {
  ASSERT_NE(Factory(), nullptr);
  EXPECT_EQ(Factory()->ReleaseInstance(nullptr), 0);
  // A component released by its own Release is no longer the factory's.
  IComponent* pTimer = Factory()->CreateInstance(MOSRI_ID_TIMER, nullptr);
  ASSERT_NE(pTimer, nullptr);
  pTimer->Release(0);
  EXPECT_EQ(Factory()->ReleaseInstance(pTimer), 0);
}

// The module-lifetime exports, as a loader of component libraries uses them on MosFact.dll.
TEST(Factory, LifetimeExports) {
  ASSERT_NE(Factory(), nullptr);
  HMODULE hLibrary = fwtest::FrameworkLibrary();
  auto pfnIds = mosri_test::ExportOf<PFN_GetComponentIDs>(hLibrary, "GetComponentIDs");
  auto pfnCanUnload = mosri_test::ExportOf<PFN_MosriDllCanUnloadNow>(hLibrary, "MosriDllCanUnloadNow");
  auto pfnFreeMap = mosri_test::ExportOf<PFN_MosriDllFreeMap>(hLibrary, "MosriDllFreeMap");
  auto pfnSafe = mosri_test::ExportOf<PFN_MosriSetDllSafe>(hLibrary, "MosriSetDllSafe");
  auto pfnFactory = mosri_test::ExportOf<PFN_SetFactoryHandle>(hLibrary, "SetFactoryHandle");
  ASSERT_TRUE(pfnIds && pfnCanUnload && pfnFreeMap && pfnSafe && pfnFactory);

  // The built-in IDs, the count also when the array is too small or absent.
  EXPECT_EQ(pfnIds(nullptr, 0), 6);
  int ids[8] = {0};
  EXPECT_EQ(pfnIds(ids, 2), 6);
  EXPECT_EQ(ids[0], MOSRI_ID_FACTORY);
  EXPECT_EQ(ids[1], MOSRI_ID_TCP_CLIENT);
  EXPECT_EQ(ids[2], 0);
  EXPECT_EQ(pfnIds(ids, 8), 6);
  EXPECT_EQ(ids[5], MOSRI_ID_ROOT_PATH);
  EXPECT_EQ(pfnSafe(0), 0);
  EXPECT_EQ(pfnSafe(1), 1);
  EXPECT_EQ(pfnFactory(hLibrary), hLibrary);

  // Not unloadable while a component it made lives; MosriDllFreeMap takes the auto-free ones.
  EXPECT_EQ(pfnCanUnload(), 1);
  IComponent* pKept = Factory()->CreateInstance(MOSRI_ID_TIMER, nullptr);
  IComponent* pAutoFree = Factory()->CreateInstance(MOSRI_ID_REQUEST_CIPHER, nullptr);
  ASSERT_TRUE(pKept && pAutoFree);
  pAutoFree->SetAutoFree(1);
  EXPECT_EQ(pfnCanUnload(), 0);
  pfnFreeMap();
  EXPECT_EQ(Factory()->ReleaseInstance(pAutoFree), 0);  // already gone
  EXPECT_EQ(pfnCanUnload(), 0);
  EXPECT_EQ(Factory()->ReleaseInstance(pKept), 1);
  EXPECT_EQ(pfnCanUnload(), 1);
}

// Each registry a file of its own: the factory sees a file written anew only once the
// registry's check interval has passed (RegistryTest.cpp).
class RegistryTest : public ::testing::Test {
 protected:
  std::string Registry(const std::string& strBody) {
    return m_dir.WriteText("Mosri" + std::to_string(++m_nRegistries) + ".ini", strBody);
  }
  mosri_test::TempDir m_dir;
  int m_nRegistries = 0;
};

TEST_F(RegistryTest, LoadsTheLibraryTheRegistryNamesAndUnloadsItWhenItIsDone) {
  ASSERT_NE(Factory(), nullptr);
  const std::string strRegistry = Registry("[7001]\nDLL=" + PluginPath() + "\n");
  IComponent* pComponent = Factory()->CreateInstance(7001, strRegistry.c_str());
  ASSERT_NE(pComponent, nullptr);
  EXPECT_EQ(pComponent->GetComponentID(), 7001);
  HMODULE hPlugin = GetModuleHandleA(PluginPath().c_str());
  ASSERT_NE(hPlugin, nullptr);
  // The library was told the registry and this factory before its component was made.
  auto pfnRegistry = mosri_test::ExportOf<const char* (*)(void)>(hPlugin, "FwPluginLastRegistry");
  ASSERT_NE(pfnRegistry, nullptr);
  EXPECT_EQ(std::string(pfnRegistry()), strRegistry);

  // A second component keeps the library loaded while the first goes.
  IComponent* pSecond = Factory()->CreateInstance(7001, strRegistry.c_str());
  ASSERT_NE(pSecond, nullptr);
  EXPECT_EQ(Factory()->ReleaseInstance(pComponent), 1);
  fwtest::Pump(0);
  EXPECT_NE(GetModuleHandleA(PluginPath().c_str()), nullptr);

  // The last one notifies the factory from inside its Release; the pump unloads later.
  EXPECT_EQ(Factory()->ReleaseInstance(pSecond), 1);
  EXPECT_NE(GetModuleHandleA(PluginPath().c_str()), nullptr);
  fwtest::Pump(0);
  EXPECT_EQ(GetModuleHandleA(PluginPath().c_str()), nullptr);

  // And loads it again when asked.
  IComponent* pAgain = Factory()->CreateInstance(7001, strRegistry.c_str());
  ASSERT_NE(pAgain, nullptr);
  EXPECT_EQ(Factory()->ReleaseInstance(pAgain), 1);
  fwtest::Pump(0);
}

TEST_F(RegistryTest, SetDLLRegistryNamesTheRegistryForCallsWithoutOne) {
  ASSERT_NE(Factory(), nullptr);
  auto pfnSetRegistry =
      mosri_test::ExportOf<PFN_SetDLLRegistry>(fwtest::FrameworkLibrary(), "SetDLLRegistry");
  ASSERT_NE(pfnSetRegistry, nullptr);
  const std::string strRegistry = Registry("[7001]\nDLL=" + PluginPath() + "\n");
  EXPECT_EQ(pfnSetRegistry(strRegistry.c_str()), 0);
  IComponent* pComponent = Factory()->CreateInstance(7001, nullptr);
  ASSERT_NE(pComponent, nullptr);
  EXPECT_EQ(Factory()->ReleaseInstance(pComponent), 1);
  // Null (or a path that does not fit) takes it back: Mosri.ini beside the program again.
  EXPECT_EQ(pfnSetRegistry(nullptr), 0);
  EXPECT_EQ(Factory()->CreateInstance(7001, nullptr), nullptr);
  fwtest::Pump(0);
}

// Components made without a path use the registry SetDLLRegistry names at that call; a
// built-in one reads no registry, so what that registry is does not matter to it.
TEST_F(RegistryTest, SetDLLRegistryBetweenCallsIsUsedAtTheNext) {
  ASSERT_NE(Factory(), nullptr);
  auto pfnSetRegistry =
      mosri_test::ExportOf<PFN_SetDLLRegistry>(fwtest::FrameworkLibrary(), "SetDLLRegistry");
  ASSERT_NE(pfnSetRegistry, nullptr);
  const std::string strFolder = m_dir.MakeDir("folder.ini");
  const std::string strFile = Registry("[7001]\nDLL=" + PluginPath() + "\n");
  for (const std::string& strRegistry : {strFolder, strFile, strFolder, strFile}) {
    SCOPED_TRACE(strRegistry);
    pfnSetRegistry(strRegistry.c_str());
    mosri_test::DebugCapture capture;
    IComponent* pPlugin = Factory()->CreateInstance(7001, nullptr);
    EXPECT_EQ(pPlugin != nullptr, strRegistry == strFile) << capture.Text();
    if (pPlugin) Factory()->ReleaseInstance(pPlugin);
    IComponent* pCipher = Factory()->CreateInstance(MOSRI_ID_REQUEST_CIPHER, nullptr);
    EXPECT_NE(pCipher, nullptr) << capture.Text();
    if (pCipher) Factory()->ReleaseInstance(pCipher);
  }
  pfnSetRegistry(nullptr);
  fwtest::Pump(0);
}

TEST_F(RegistryTest, RelativeLibraryIsFoundWithTheModulesRules) {
  ASSERT_NE(Factory(), nullptr);
  // DllPath in front of a relative DLL value, relative to the registry's folder.
  const std::string strRegistry = Registry("[DefaultValue]\nDllPath=" + mosri_test::ExeDirectory() +
                                           "\\fwplugin\n[7001]\nDLL=FwPlugin.dll\n");
  IComponent* pComponent = Factory()->CreateInstance(7001, strRegistry.c_str());
  ASSERT_NE(pComponent, nullptr);
  EXPECT_EQ(Factory()->ReleaseInstance(pComponent), 1);
  fwtest::Pump(0);
}

TEST_F(RegistryTest, ComponentsThatCannotBeMadeGiveNullAndAnErrorLine) {
  ASSERT_NE(Factory(), nullptr);
  struct Case {
    const char* lpszName;
    int nId;
    std::string strBody;
    const char* lpszError;
  } cases[] = {
      {"no section", 7001, "[1]\nDLL=x.dll\n", "names no library"},
      {"missing library", 7001, "[7001]\nDLL=" + m_dir.File("absent.dll") + "\n", "cannot load the library"},
      {"library makes none", 7002, "[7002]\nDLL=" + PluginPath() + "\n", "made none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpszName);
    const std::string strRegistry = Registry(c.strBody);
    mosri_test::DebugCapture capture;
    EXPECT_EQ(Factory()->CreateInstance(c.nId, strRegistry.c_str()), nullptr);
    EXPECT_TRUE(capture.Contains("[M361][Error]")) << capture.Text();
    EXPECT_TRUE(capture.Contains(c.lpszError)) << capture.Text();
  }
  fwtest::Pump(0);
}

// A registry or library in a folder whose name the ANSI code page cannot write is reached by no
// ANSI path: the line says so rather than that the registry names no library. A folder in
// Chinese, which code page 936 writes, works.
TEST_F(RegistryTest, PathsTheAnsiCodePageCannotWriteAreNamedSo) {
  ASSERT_NE(Factory(), nullptr);
  const std::string strKorean = "\xea\xb2\x8c\xec\x9e\x84";   // "게임"
  const std::string strLatin = "Jeux \xc3\xb8";               // "Jeux ø"
  const std::string strChinese = "\xe6\xb8\xb8\xe6\x88\x8f";  // "游戏"
  const std::string strPlugin = "[7001]\nDLL=" + PluginPath() + "\n";
  auto RegistryIn = [&](const std::string& strUtf8Folder, const std::string& strBody) {
    std::filesystem::create_directory(mosri_test::Utf8Path(m_dir.Path() + "\\" + strUtf8Folder));
    std::ofstream(mosri_test::Utf8Path(m_dir.Path() + "\\" + strUtf8Folder + "\\Mosri.ini"), std::ios::binary)
        << strBody;
    return m_dir.Path() + "\\" + mosri_test::AnsiOfUtf8(strUtf8Folder) + "\\Mosri.ini";
  };
  // The library's path in a registry file of UTF-16 (little-endian, with its mark), which can
  // hold any name; its ANSI value has '?' where the code page lacks a character.
  auto Utf16Registry = [&](const std::string& strUtf8Body) {
    std::vector<WCHAR> units(strUtf8Body.size() + 1);
    const int nUnits =
        MultiByteToWideChar(CP_UTF8, 0, strUtf8Body.data(), static_cast<int>(strUtf8Body.size()),
                            units.data(), static_cast<int>(units.size()));
    std::string strBytes("\xff\xfe");
    for (int n = 0; n < nUnits; ++n) {
      strBytes.push_back(static_cast<char>(units[n] & 0xFF));
      strBytes.push_back(static_cast<char>((units[n] >> 8) & 0xFF));
    }
    return m_dir.WriteText("Utf16.ini", strBytes);
  };
  const std::string kLost =
      " cannot be written in the ANSI code page 936 (each '?' stands for a character it lacks).\n";
  const struct {
    const char* lpszName;
    std::string strRegistry;
    std::string strError;  // empty: the component is made
  } cases[] = {
      {"registry in Korean", RegistryIn(strKorean, strPlugin),
       "the path of the component registry \"" + m_dir.Path() + "\\??\\Mosri.ini\"" + kLost},
      {"registry with a character 936 lacks", RegistryIn(strLatin, strPlugin),
       "the path of the component registry \"" + m_dir.Path() + "\\Jeux ?\\Mosri.ini\"" + kLost},
      {"library in Korean",
       Utf16Registry("[7001]\nDLL=" + m_dir.Path() + "\\" + strKorean + "\\FwPlugin.dll\n"),
       "the path of the library \"" + m_dir.Path() + "\\??\\FwPlugin.dll\"" + kLost},
      {"registry in Chinese", RegistryIn(strChinese, strPlugin), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lpszName);
    mosri_test::DebugCapture capture;
    IComponent* pComponent = Factory()->CreateInstance(7001, c.strRegistry.c_str());
    EXPECT_EQ(pComponent != nullptr, c.strError.empty()) << capture.Text();
    if (pComponent) Factory()->ReleaseInstance(pComponent);
    if (!c.strError.empty()) {
      EXPECT_TRUE(capture.Contains("[M361][Error]Component 7001: " + c.strError)) << capture.Text();
    }
  }
  fwtest::Pump(0);
}

// A registry that is no file (a FIFO would hold every reader for ever) is refused for every
// component, built-in ones too, with a line that says what it is.
TEST_F(RegistryTest, RegistryThatIsNoFileIsRefused) {
  ASSERT_NE(Factory(), nullptr);
  mosri_test::Fifo fifo(m_dir.File("fifo.ini"));
  ASSERT_TRUE(fifo.Made());
  const struct {
    std::string strPath;
    const char* lpszKind;
  } cases[] = {{fifo.Path(), "a FIFO"}, {m_dir.MakeDir("folder.ini"), "a folder"}};
  for (const auto& c : cases) {
    for (int nId : {7001, int(MOSRI_ID_TIMER)}) {
      SCOPED_TRACE(c.strPath + " / " + std::to_string(nId));
      mosri_test::DebugCapture capture;
      EXPECT_EQ(Factory()->CreateInstance(nId, c.strPath.c_str()), nullptr);
      EXPECT_TRUE(capture.Contains("[M361][Error]Component " + std::to_string(nId) +
                                   ": the component registry \"" + c.strPath + "\" is " + c.lpszKind +
                                   ", not a file.\n"))
          << capture.Text();
    }
  }
}

// A chain that comes back to its start is reported at every call, not only the first
// (RegistryTest.cpp: the chain's other changes).
TEST_F(RegistryTest, ChainTooLongIsReportedAtEveryCall) {
  ASSERT_NE(Factory(), nullptr);
  const std::string strStart =
      m_dir.WriteText("start.ini", "[Redirect]\nPath=" + m_dir.File("start.ini") + "\n");
  for (int nCall = 0; nCall < 2; ++nCall) {
    mosri_test::DebugCapture capture;
    IComponent* pTimer = Factory()->CreateInstance(MOSRI_ID_TIMER, strStart.c_str());
    EXPECT_TRUE(
        capture.Contains("[Mosri_Error] Redirect chain from " + strStart + " is longer than 16 files.\n"))
        << nCall << ": " << capture.Text();
    if (pTimer) Factory()->ReleaseInstance(pTimer);
  }
}

TEST_F(RegistryTest, NotifyingAnotherLibraryIsDeclined) {
  ASSERT_NE(Factory(), nullptr);
  EXPECT_EQ(Factory()->NotifyModuleCanUnload(fwtest::FrameworkLibrary()), 0);
  EXPECT_EQ(Factory()->NotifyModuleCanUnload(nullptr), 0);
  fwtest::Pump(0);
  EXPECT_NE(GetModuleHandleA((mosri_test::ExeDirectory() + "\\MosFact.dll").c_str()), nullptr);
}

}  // namespace
