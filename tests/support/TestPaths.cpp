/*
 * Converts test paths between the Windows form and the form the C++ library opens, and reads or
 * probes files through the latter.
 */
#include "support/TestPaths.h"

#include <algorithm>
#include <fstream>
#include <iterator>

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
  DWORD nLength = GetModuleFileNameA(NULL, szPath, sizeof(szPath));
  // A length that fills the buffer means the path was cut off; it is dropped, and the function
  // then returns an empty string, as it does for length 0.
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

}  // namespace mosri_test
