// Paths of the ...A calls are in the ANSI code page. A character the code page lacks became '?'
// on the way (as Windows, so the POSIX layer converts), and no Windows file name holds '?': such
// a path names no file, and the reason is worth more than a "not found".
#pragma once

#include <string>

namespace mosfact {

// Empty for a path the ANSI code page can write; else what to say of it after the path:
// "cannot be written in the ANSI code page 936 (each '?' stands for a character it lacks)".
// A leading "\\?\" is the long-path prefix, not a lost character.
std::string AnsiPathProblem(const std::string& strPath);

}  // namespace mosfact
