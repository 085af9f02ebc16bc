// Writes the input as an INI file and reads it back with fixed names, with names taken from
// the input itself, and for the key and section lists, through buffers from 1 byte to
// 4 KiB. Every read must stay inside its buffer, terminate it and return fewer bytes than
// its size.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/Win32.h"
#include "support/TempDir.h"

namespace {

const DWORD kSizes[] = {1, 2, 3, 7, 64, 4096};
const size_t kGuard = 16;

void Check(bool bHolds) {
  if (!bHolds) abort();
}

// Each buffer is followed by guard bytes that must stay as they are.
void Read(const char* lpszSection, const char* lpszKey, const std::string& strFile) {
  for (DWORD nSize : kSizes) {
    std::vector<char> buffer(nSize + kGuard, 0x5A);
    DWORD nResult =
        GetPrivateProfileStringA(lpszSection, lpszKey, "default", buffer.data(), nSize, strFile.c_str());
    Check(nResult < nSize);
    // A value ends at its NUL; a list (no key or no section) ends with a NUL too.
    Check(buffer[nResult] == '\0');
    for (size_t i = nSize; i < buffer.size(); ++i) Check(buffer[i] == 0x5A);
  }
}

// The first line without its brackets, and the second line up to '=': names the input has.
void NamesOf(const uint8_t* pData, size_t nSize, std::string* pSection, std::string* pKey) {
  std::string strText((const char*)pData, nSize);
  strText = strText.substr(0, strText.find('\0'));
  size_t nEnd = strText.find('\n');
  *pSection = strText.substr(0, nEnd);
  if (!pSection->empty() && (*pSection)[0] == '[') pSection->erase(0, 1);
  if (!pSection->empty() && pSection->back() == ']') pSection->pop_back();
  if (nEnd == std::string::npos) return;
  std::string strLine = strText.substr(nEnd + 1, strText.find('\n', nEnd + 1) - nEnd - 1);
  *pKey = strLine.substr(0, strLine.find('='));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  static mosri_test::TempDir s_dir;
  std::string strFile = s_dir.WriteBytes("fuzz.ini", pData, nSize);
  std::string strSection, strKey;
  NamesOf(pData, nSize, &strSection, &strKey);

  Read("Login", "Server", strFile);
  Read("login", "", strFile);
  Read("", "top", strFile);
  Read(strSection.c_str(), strKey.c_str(), strFile);
  Read(strSection.c_str(), nullptr, strFile);
  Read(nullptr, nullptr, strFile);
  return 0;
}
