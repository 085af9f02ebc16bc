#include "framework/factory/AnsiPath.h"

#include "platform/Win32.h"

namespace mosfact {

std::string AnsiPathProblem(const std::string& strPath) {
  const size_t nFrom = strPath.compare(0, 4, "\\\\?\\") == 0 ? 4 : 0;
  if (strPath.find('?', nFrom) == std::string::npos) return std::string();
  return "cannot be written in the ANSI code page " + std::to_string(GetACP()) +
         " (each '?' stands for a character it lacks)";
}

}  // namespace mosfact
