#include "support/TestPaths.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/Win32.h"

namespace mosri_test {

std::string WindowsPath(const std::string& strPath) {
  std::string strOut(strPath);
  std::replace(strOut.begin(), strOut.end(), '/', '\\');
  return strOut;
}

std::string NativePath(const std::string& strPath) {
#ifdef _WIN32
  return strPath;
#else
  std::string strOut(strPath);
  std::replace(strOut.begin(), strOut.end(), '\\', '/');
  return strOut;
#endif
}

std::string ExeDirectory() {
  char szPath[MAX_PATH * 4] = {};
  DWORD nLength = GetModuleFileNameA(nullptr, szPath, sizeof(szPath));
  std::string strPath(szPath, nLength < sizeof(szPath) ? nLength : 0);
  size_t nSlash = strPath.find_last_of('\\');
  return nSlash == std::string::npos ? std::string() : strPath.substr(0, nSlash);
}

std::string ReadFile(const std::string& strPath) {
  std::ifstream in(NativePath(strPath), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& strPath) {
  std::ifstream in(NativePath(strPath), std::ios::binary);
  return in.good();
}

std::filesystem::path Utf8Path(const std::string& strUtf8Path) {
  return std::filesystem::u8path(NativePath(strUtf8Path));
}

std::string AnsiOfUtf8(const std::string& strUtf8) {
  const int nSize = static_cast<int>(strUtf8.size());
  std::vector<WCHAR> units(strUtf8.size() + 1);
  const int nUnits = MultiByteToWideChar(CP_UTF8, 0, strUtf8.data(), nSize, units.data(), nSize + 1);
  std::string strAnsi(static_cast<size_t>(nUnits) * 2 + 1, '\0');
  const int nBytes = nUnits > 0 ? WideCharToMultiByte(CP_ACP, 0, units.data(), nUnits, &strAnsi[0],
                                                      static_cast<int>(strAnsi.size()), nullptr, nullptr)
                                : 0;
  strAnsi.resize(static_cast<size_t>(nBytes > 0 ? nBytes : 0));
  return strAnsi;
}

}  // namespace mosri_test
