// The path of the log file from the value of [Log] File: its environment variables expanded
// (%TEMP%, %LOCALAPPDATA%; an unset one stays as written, as Windows leaves it), then taken
// relative to the registry file's folder unless absolute. Only variables are expanded: the
// value cannot run anything, and the result is a path like any other.
#pragma once

#include <string>

namespace mosfact {

struct LogPath {
  std::string strPath;     // the path, also when it cannot be used
  std::string strProblem;  // empty, or why the path cannot be used ("is longer than ...")
};

LogPath LogFilePath(const std::string& strValue, const std::string& strIniPath);

}  // namespace mosfact
