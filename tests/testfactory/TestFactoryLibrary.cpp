/*
 * Finds the library beside the running executable, loads it, fetches its control and resets it.
 * Each step needs the one before, so Control() stays null when loading or the export lookup fails.
 */
#include "testfactory/TestFactoryLibrary.h"

namespace mosri_test {

std::string TestFactoryPath() {
  char szPath[MAX_PATH * 4] = {};
  const DWORD nLength = GetModuleFileNameA(nullptr, szPath, sizeof szPath);
  // GetModuleFileNameA returns the full buffer size when it cuts the path, and 0 when it fails;
  // both give an empty path here, and so no directory.
  std::string strPath(szPath, nLength < sizeof szPath ? nLength : 0);
  const size_t nSlash = strPath.find_last_of('\\');
  const std::string strDirectory = nSlash == std::string::npos ? std::string() : strPath.substr(0, nSlash);
  return strDirectory + "\\testfactory\\MosFact.dll";
}

TestFactoryLibrary::TestFactoryLibrary()
    : m_hLibrary(LoadLibraryA(TestFactoryPath().c_str())), m_pControl(nullptr) {
  if (m_hLibrary == nullptr) return;
  // Through void (*)(void), the type every function pointer may be cast to without a warning.
  auto pfnControl = reinterpret_cast<PFN_GetTestFactoryControl>(
      reinterpret_cast<void (*)(void)>(GetProcAddress(m_hLibrary, MOSRI_TEST_FACTORY_CONTROL_EXPORT)));
  if (pfnControl != nullptr) m_pControl = pfnControl();
  if (m_pControl != nullptr) m_pControl->Reset();
}

TestFactoryLibrary::~TestFactoryLibrary() {
  if (m_hLibrary != nullptr) FreeLibrary(m_hLibrary);
}

}  // namespace mosri_test
