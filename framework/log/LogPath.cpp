#include "framework/log/LogPath.h"

#include <vector>

#include "framework/factory/AnsiPath.h"
#include "platform/Win32.h"
#include "runtime/IniChain.h"

namespace mosfact {
namespace {

// Through the wide call: Windows takes the values as UTF-16, and the conversion back with
// WC_NO_BEST_FIT_CHARS puts '?' (not a look-alike) for each character the ANSI code page
// lacks. The ANSI call may also count its result short under Wine.
std::string Expanded(const std::string& strValue) {
  const int nUnits = MultiByteToWideChar(CP_ACP, 0, strValue.c_str(), -1, nullptr, 0);
  if (nUnits <= 0) return strValue;
  std::vector<WCHAR> source(static_cast<size_t>(nUnits));
  MultiByteToWideChar(CP_ACP, 0, strValue.c_str(), -1, source.data(), nUnits);
  std::vector<WCHAR> expanded(source.size() * 2);
  DWORD nNeeded =
      ExpandEnvironmentStringsW(source.data(), expanded.data(), static_cast<DWORD>(expanded.size()));
  if (nNeeded > expanded.size()) {
    expanded.resize(nNeeded);
    nNeeded = ExpandEnvironmentStringsW(source.data(), expanded.data(), nNeeded);
  }
  if (nNeeded == 0 || nNeeded > expanded.size()) return strValue;
  const int nBytes =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, expanded.data(), -1, nullptr, 0, nullptr, nullptr);
  if (nBytes <= 0) return strValue;
  std::string strOut(static_cast<size_t>(nBytes), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, expanded.data(), -1, &strOut[0], nBytes, nullptr,
                      nullptr);
  strOut.resize(static_cast<size_t>(nBytes) - 1);
  return strOut;
}

}  // namespace

LogPath LogFilePath(const std::string& strValue, const std::string& strIniPath) {
  LogPath path;
  path.strPath = Expanded(strValue);
  if (!IsAbsolutePath(path.strPath.c_str())) {
    // Joined here rather than cut to the path buffer: a path too long is refused whole.
    char szFolder[MOSRI_INI_PATH_CHARS] = {0};
    DirectoryPart(strIniPath.c_str(), szFolder, sizeof szFolder);
    path.strPath = szFolder + path.strPath;
  }
  if (path.strPath.size() >= MOSRI_INI_PATH_CHARS) {
    path.strProblem = "is longer than " + std::to_string(MOSRI_INI_PATH_CHARS - 1) + " characters";
  } else {
    path.strProblem = AnsiPathProblem(path.strPath);
  }
  return path;
}

}  // namespace mosfact
