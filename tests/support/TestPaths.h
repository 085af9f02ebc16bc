// Path helpers of the tests.
#pragma once

#include <string>

namespace mosri_test {

// strPath with every '/' turned into '\'.
std::string WindowsPath(const std::string& strPath);
// strPath in the form the C and C++ libraries of this target open (on Linux every '\'
// turned into '/').
std::string NativePath(const std::string& strPath);
// The folder of the running executable as the platform reports it (GetModuleFileNameA),
// without a separator at the end.
std::string ExeDirectory();
// The whole content of a file (either separator); empty when it cannot be read.
std::string ReadFile(const std::string& strPath);
bool FileExists(const std::string& strPath);

}  // namespace mosri_test
