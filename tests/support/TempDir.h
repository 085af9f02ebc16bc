// A unique temporary folder, removed with everything in it on destruction. Paths handed out
// are in Windows form on both targets (on Linux "\tmp\mosri-test-..."), as the platform layer
// hands out paths; the writers take names with either separator and create sub-folders.
#pragma once

#include <stddef.h>

#include <string>

namespace mosri_test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, without a separator at the end.
  const std::string& Path() const { return m_strPath; }
  // Path() + '\' + strName (separators of the name in Windows form).
  std::string File(const std::string& strName) const;
  // Writes the file (replacing it) and returns File(strName).
  std::string WriteText(const std::string& strName, const std::string& strText) const;
  std::string WriteBytes(const std::string& strName, const void* pData, size_t nSize) const;
  // Creates a sub-folder and returns its path.
  std::string MakeDir(const std::string& strName) const;

 private:
  std::string m_strPath;
};

}  // namespace mosri_test
