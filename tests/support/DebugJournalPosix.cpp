// Linux: the journal is a temporary file that MOSRI_DEBUG_LOG names while a capture lives;
// the platform layer appends each text to it. The file is emptied when the first capture
// opens it, so offsets start at 0.
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "support/DebugJournal.h"

namespace mosri_test {
namespace {

struct Journal {
  std::mutex lock;
  int nUsers = 0;
  std::string strPath;
  bool bHadPrevious = false;
  std::string strPrevious;
};

Journal& TheJournal() {
  static Journal journal;
  return journal;
}

std::string ReadAll(const std::string& strPath) {
  std::ifstream in(strPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

void DebugJournalOpen() {
  Journal& j = TheJournal();
  std::lock_guard<std::mutex> guard(j.lock);
  if (j.nUsers++ > 0) return;
  char szPath[] = "/tmp/mosri-debug-XXXXXX";
  int fd = mkstemp(szPath);
  if (fd >= 0) close(fd);
  j.strPath = szPath;
  const char* lpszPrevious = getenv("MOSRI_DEBUG_LOG");
  j.bHadPrevious = lpszPrevious != nullptr;
  j.strPrevious = lpszPrevious ? lpszPrevious : "";
  setenv("MOSRI_DEBUG_LOG", j.strPath.c_str(), 1);
}

void DebugJournalClose() {
  Journal& j = TheJournal();
  std::lock_guard<std::mutex> guard(j.lock);
  if (--j.nUsers > 0) return;
  if (j.bHadPrevious) {
    setenv("MOSRI_DEBUG_LOG", j.strPrevious.c_str(), 1);
  } else {
    unsetenv("MOSRI_DEBUG_LOG");
  }
  unlink(j.strPath.c_str());
  j.strPath.clear();
}

size_t DebugJournalSize() {
  Journal& j = TheJournal();
  std::lock_guard<std::mutex> guard(j.lock);
  return ReadAll(j.strPath).size();
}

std::string DebugJournalFrom(size_t nStart) {
  Journal& j = TheJournal();
  std::lock_guard<std::mutex> guard(j.lock);
  std::string strAll = ReadAll(j.strPath);
  return nStart < strAll.size() ? strAll.substr(nStart) : std::string();
}

}  // namespace mosri_test
