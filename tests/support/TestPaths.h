// Path helpers of the tests.
#pragma once

#include <filesystem>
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

// Names outside the ANSI code page: a path whose text is UTF-8, as the file system names it
// (std::filesystem reaches it on both targets), and the ANSI path a program gets for it, with
// '?' for each character the ANSI code page lacks.
std::filesystem::path Utf8Path(const std::string& strUtf8Path);
std::string AnsiOfUtf8(const std::string& strUtf8);

}  // namespace mosri_test
