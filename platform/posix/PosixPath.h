// Path forms: the layer hands out Windows paths ('\') and takes either separator back.
#pragma once

#include <string>

namespace mosri_posix {

// The path with every '\' turned into '/', for the file-system calls.
std::string PosixPath(const char* lpszPath);
// The path with every '/' turned into '\', as handed to callers.
std::string WindowsPath(const std::string& strPath);

}  // namespace mosri_posix
