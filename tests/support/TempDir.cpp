#include "support/TempDir.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/Win32.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace mosri_test {
namespace {

// A folder name no other test process of this machine uses at the same time.
std::string UniqueName(int nAttempt) {
  static std::atomic<unsigned> s_nCounter{0};
  auto nNow = std::chrono::steady_clock::now().time_since_epoch().count();
  return "mosri-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(s_nCounter++) + "-" +
         std::to_string((nNow + nAttempt) & 0xFFFFFF);
}

}  // namespace

TempDir::TempDir() {
  fs::path base = fs::temp_directory_path();
  for (int nAttempt = 0; nAttempt < 100; ++nAttempt) {
    fs::path dir = base / UniqueName(nAttempt);
    std::error_code error;
    // An existing folder makes create_directory return false, so it is not adopted; the next
    // attempt uses a new name.
    if (fs::create_directory(dir, error)) {
      m_strPath = WindowsPath(dir.string());
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code error;
  fs::remove_all(fs::path(NativePath(m_strPath)), error);
}

std::string TempDir::File(const std::string& strName) const {
  return m_strPath + "\\" + WindowsPath(strName);
}

std::string TempDir::WriteText(const std::string& strName, const std::string& strText) const {
  return WriteBytes(strName, strText.data(), strText.size());
}

std::string TempDir::WriteBytes(const std::string& strName, const void* pData, size_t nSize) const {
  std::string strPath = File(strName);
  fs::path file(NativePath(strPath));
  std::error_code error;
  // The error is ignored here because a missing folder makes the open below fail, and that throws.
  fs::create_directories(file.parent_path(), error);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(pData), static_cast<std::streamsize>(nSize));
  if (!out) throw std::runtime_error("cannot write " + strPath);
  return strPath;
}

std::string TempDir::MakeDir(const std::string& strName) const {
  std::string strPath = File(strName);
  std::error_code error;
  fs::create_directories(fs::path(NativePath(strPath)), error);
  return strPath;
}

}  // namespace mosri_test
