#include "platform/posix/PosixPath.h"

#include <algorithm>

namespace mosri_posix {

std::string PosixPath(const char* lpszPath) {
  std::string strPath(lpszPath);
  std::replace(strPath.begin(), strPath.end(), '\\', '/');
  return strPath;
}

std::string WindowsPath(const std::string& strPath) {
  std::string strOut(strPath);
  std::replace(strOut.begin(), strOut.end(), '/', '\\');
  return strOut;
}

}  // namespace mosri_posix
