// Dynamic libraries and module names, with the probe library built beside the tests.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Win32.h"
#include "support/DebugCapture.h"
#include "support/ExportOf.h"
#include "support/FileKinds.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

const char kProbeName[] = "PlatformProbe.dll";

std::string ProbePath() { return mosri_test::ExeDirectory() + "\\" + kProbeName; }

std::string ModuleFileName(HMODULE hModule) {
  char szPath[MAX_PATH * 4];
  DWORD n = GetModuleFileNameA(hModule, szPath, sizeof(szPath));
  return std::string(szPath, n < sizeof(szPath) ? n : 0);
}

TEST(ModulesTest, LoadsFindsAndFreesALibrary) {
  mosri_test::DebugCapture capture;
  ASSERT_EQ(nullptr, GetModuleHandleA(kProbeName)) << "loaded before the test";
  HMODULE hProbe = LoadLibraryA(ProbePath().c_str());
  ASSERT_NE(nullptr, hProbe) << ProbePath();
  EXPECT_EQ(hProbe, GetModuleHandleA(kProbeName));
  EXPECT_EQ(ProbePath(), ModuleFileName(hProbe));

  typedef int (*Answer)(void);
  typedef HINSTANCE (*Attached)(void);
  Answer pAnswer = mosri_test::ExportOf<Answer>(hProbe, "ProbeAnswer");
  Attached pAttached = mosri_test::ExportOf<Attached>(hProbe, "ProbeAttachedHandle");
  ASSERT_NE(nullptr, pAnswer);
  ASSERT_NE(nullptr, pAttached);
  EXPECT_EQ(42, pAnswer());
  // The entry routine got the same handle the loader hands out.
  EXPECT_EQ(static_cast<HINSTANCE>(hProbe), pAttached());

  SetLastError(0);
  EXPECT_EQ(nullptr, GetProcAddress(hProbe, "NoSuchExport"));
  EXPECT_EQ((DWORD)ERROR_PROC_NOT_FOUND, GetLastError());

  // A second load takes a reference: the library stays until the last FreeLibrary.
  EXPECT_EQ(hProbe, LoadLibraryA(ProbePath().c_str()));
  EXPECT_TRUE(FreeLibrary(hProbe));
  EXPECT_EQ(hProbe, GetModuleHandleA(kProbeName));
  EXPECT_TRUE(FreeLibrary(hProbe));
  EXPECT_EQ(nullptr, GetModuleHandleA(kProbeName));
  EXPECT_EQ((std::vector<std::string>{"PlatformProbe attach", "PlatformProbe detach"}), capture.Lines());
}

TEST(ModulesTest, LoadTakesForwardSlashes) {
  std::string strPath = ProbePath();
  std::replace(strPath.begin(), strPath.end(), '\\', '/');
  HMODULE hProbe = LoadLibraryA(strPath.c_str());
  ASSERT_NE(nullptr, hProbe) << strPath;
  EXPECT_EQ(ProbePath(), ModuleFileName(hProbe));
  EXPECT_TRUE(FreeLibrary(hProbe));
}

// The loader's generation tells of every library that comes or goes, and of nothing else.
TEST(ModulesTest, LoaderGenerationMovesOnOnlyWhenALibraryComesOrGoes) {
  const unsigned long long nStart = MosriLoaderGeneration();
  ASSERT_NE(nStart, 0u) << "the loader tells of its changes";
  EXPECT_EQ(MosriLoaderGeneration(), nStart);
  HMODULE hProbe = LoadLibraryA(ProbePath().c_str());
  ASSERT_NE(hProbe, nullptr) << ProbePath();
  const unsigned long long nLoaded = MosriLoaderGeneration();
  EXPECT_NE(nLoaded, nStart);
  // Another reference to a library already there, and a look-up, change nothing.
  EXPECT_EQ(LoadLibraryA(ProbePath().c_str()), hProbe);
  EXPECT_EQ(GetModuleHandleA(kProbeName), hProbe);
  EXPECT_EQ(MosriLoaderGeneration(), nLoaded);
  EXPECT_TRUE(FreeLibrary(hProbe));
  EXPECT_EQ(MosriLoaderGeneration(), nLoaded);
  EXPECT_TRUE(FreeLibrary(hProbe));
  EXPECT_NE(MosriLoaderGeneration(), nLoaded);
}

// A bare name is looked for beside the program; names of loaded libraries match without
// regard to case, and ".dll" is the extension a name without one gets.
TEST(ModulesTest, BareNamesAsWindowsTakesThem) {
  HMODULE hProbe = LoadLibraryA("PlatformProbe");
  ASSERT_NE(nullptr, hProbe);
  EXPECT_EQ(ProbePath(), ModuleFileName(hProbe));
  EXPECT_EQ(hProbe, GetModuleHandleA("platformprobe.DLL"));
  EXPECT_EQ(hProbe, GetModuleHandleA("PLATFORMPROBE"));
  EXPECT_EQ(hProbe, LoadLibraryA("platformPROBE.dll"));  // the one already loaded, once more
  EXPECT_TRUE(FreeLibrary(hProbe));
  EXPECT_TRUE(FreeLibrary(hProbe));
  EXPECT_EQ(nullptr, GetModuleHandleA(kProbeName));
}

// A library still loaded when the process exits is detached after the C++ static objects
// are gone; its detach routine may still read settings and convert text. (A child process:
// the file is made there and the probe removes it.)
TEST(ModulesDeathTest, DetachAtExitMayStillUseTheLayer) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("mosri-probe-" + std::to_string(GetCurrentProcessId()) + ".ini");
        std::ofstream(file) << "[Probe]\nValue=\xb0\xb2\xc8\xab\n";
        HMODULE hProbe = LoadLibraryA(ProbePath().c_str());
        if (hProbe == nullptr) exit(2);
        mosri_test::ExportOf<void (*)(const char*)>(
            hProbe, "ProbeReadAtDetach")(mosri_test::WindowsPath(file.string()).c_str());
        exit(0);
      },
      ::testing::ExitedWithCode(0), "detach read 5B89 5168");
}

TEST(ModulesTest, MissingLibrary) {
  SetLastError(0);
  EXPECT_EQ(nullptr, LoadLibraryA((mosri_test::ExeDirectory() + "\\NoSuchLibrary.dll").c_str()));
  EXPECT_EQ((DWORD)ERROR_MOD_NOT_FOUND, GetLastError());
  EXPECT_EQ(nullptr, GetModuleHandleA("NoSuchLibrary.dll"));
}

// Whatever is not a file is no library, and is refused at once (dlopen would wait for ever
// on a FIFO), with the errors of Windows.
TEST(ModulesTest, NoLibraryInAFolderOrFifo) {
  mosri_test::TempDir dir;
  mosri_test::Fifo fifo(dir.File("Fifo.dll"));
  ASSERT_TRUE(fifo.Made());
  const struct {
    std::string strPath;
    DWORD dwError;
  } cases[] = {{fifo.Path(), ERROR_BAD_EXE_FORMAT}, {dir.MakeDir("Folder.dll"), ERROR_ACCESS_DENIED}};
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(nullptr, LoadLibraryA(c.strPath.c_str())) << c.strPath;
    EXPECT_EQ(c.dwError, GetLastError()) << c.strPath;
  }
}

// The program's own name in Windows form: absolute, '\' only, ending in the test's name.
TEST(ModulesTest, ProgramFileName) {
  std::string strExe = ModuleFileName(nullptr);
  EXPECT_EQ(strExe, ModuleFileName(GetModuleHandleA(nullptr)));
  EXPECT_EQ(std::string::npos, strExe.find('/')) << strExe;
  std::string strName = strExe.substr(strExe.find_last_of('\\') + 1);
  EXPECT_TRUE(strName == "test_platform" || strName == "test_platform.exe") << strExe;
#ifdef _WIN32
  EXPECT_EQ(":\\", strExe.substr(1, 2)) << strExe;
#else
  EXPECT_EQ('\\', strExe[0]) << strExe;
#endif
  EXPECT_EQ(mosri_test::ExeDirectory(), strExe.substr(0, strExe.find_last_of('\\')));
}

// A name cut by the buffer: result nSize and error 122, nothing written past the buffer.
// (The last byte is a NUL on Linux and on Windows since Vista; Wine leaves a character.)
TEST(ModulesTest, FileNameCutByTheBuffer) {
  std::string strExe = ModuleFileName(nullptr);
  char szPath[8] = "#######";
  SetLastError(0);
  EXPECT_EQ(5u, GetModuleFileNameA(nullptr, szPath, 5));
  EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
  EXPECT_EQ(strExe.substr(0, 4), std::string(szPath, 4));
  EXPECT_EQ('#', szPath[5]);
}

}  // namespace
