// GetPrivateProfileStringA: the file is read whole at every call (a configuration that
// changes is seen at once), decoded to UTF-16 (UTF-8 or UTF-16 with a byte-order mark, else
// the ANSI code page), and values go back in the ANSI code page, cut on whole characters.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/Win32.h"
#include "platform/posix/CodePage.h"
#include "platform/posix/IniFile.h"
#include "platform/posix/PosixPath.h"

namespace mosri_posix {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : m_fd(fd) {}
  ~Descriptor() {
    if (m_fd >= 0) close(m_fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

// Only a regular file has content; anything else reads as no file, at once, as on Windows (a
// FIFO is opened without waiting for a writer and refused).
bool ReadWholeFile(const char* lpszFile, std::string* pContent) {
  Descriptor file(open(PosixPath(lpszFile).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat st;
  if (file.Get() < 0 || fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  char buffer[16384];
  for (;;) {
    ssize_t nRead = read(file.Get(), buffer, sizeof(buffer));
    if (nRead < 0 && errno == EINTR) continue;
    if (nRead < 0) return false;
    if (nRead == 0) return true;
    pContent->append(buffer, (size_t)nRead);
  }
}

std::u16string FileText(const std::string& strContent, const CodePage& ansi) {
  if (strContent.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    return DecodeText(*FindCodePage(CP_UTF8), strContent.data() + 3, strContent.size() - 3);
  }
  bool bLittle = strContent.compare(0, 2, "\xFF\xFE") == 0;
  if (bLittle || strContent.compare(0, 2, "\xFE\xFF") == 0) {
    std::u16string strText;
    for (size_t i = 2; i + 1 < strContent.size(); i += 2) {
      uint8_t nFirst = (uint8_t)strContent[i], nSecond = (uint8_t)strContent[i + 1];
      strText.push_back(bLittle ? (char16_t)(nFirst | nSecond << 8) : (char16_t)(nFirst << 8 | nSecond));
    }
    return strText;
  }
  return DecodeText(ansi, strContent.data(), strContent.size());
}

// Copies what fits of strText (whole characters, nSize - 1 bytes at most) and a NUL;
// returns the bytes copied.
DWORD CopyCut(const CodePage& ansi, const std::string& strText, char* lpszOut, DWORD nSize) {
  size_t nCopy = WholeCharPrefix(ansi, strText, nSize - 1);
  memcpy(lpszOut, strText.data(), nCopy);
  lpszOut[nCopy] = '\0';
  return (DWORD)nCopy;
}

// Names one after the other, each with its NUL, and a NUL after the last. A name that
// does not fit is cut and the list still ends in two NULs; the result is then nSize - 2.
DWORD CopyKeyNames(const CodePage& ansi, const std::vector<std::string>& names, char* lpszOut, DWORD nSize) {
  DWORD nLeft = nSize;
  char* pNext = lpszOut;
  for (const std::string& strName : names) {
    if (nLeft <= 2) break;
    DWORD nCopied = CopyCut(ansi, strName, pNext, nLeft - 1);
    pNext += nCopied + 1;
    nLeft -= nCopied + 1;
  }
  *pNext = '\0';
  if (nLeft <= 1) return nSize - 2;
  return nSize - nLeft;
}

DWORD CopySectionNames(const CodePage& ansi, const std::vector<std::string>& names, char* lpszOut,
                       DWORD nSize) {
  if (nSize == 1) {
    lpszOut[0] = '\0';
    return 0;
  }
  DWORD nLeft = nSize - 1;  // keeps room for the NUL that ends the list
  char* pNext = lpszOut;
  for (const std::string& strName : names) {
    if (strName.size() + 1 >= nLeft) {
      DWORD nCopied = CopyCut(ansi, strName, pNext, nLeft);
      pNext[nCopied] = '\0';
      pNext[nCopied + 1] = '\0';
      return (DWORD)(pNext - lpszOut) + nCopied;
    }
    memcpy(pNext, strName.c_str(), strName.size() + 1);
    pNext += strName.size() + 1;
    nLeft -= (DWORD)strName.size() + 1;
  }
  *pNext = '\0';
  return (DWORD)(pNext - lpszOut);
}

std::u16string DefaultOf(const char* lpszDefault, const CodePage& ansi) {
  std::string strDefault(lpszDefault != nullptr ? lpszDefault : "");
  while (!strDefault.empty() && strDefault.back() == ' ') strDefault.pop_back();
  return DecodeText(ansi, strDefault.data(), strDefault.size());
}

std::u16string ArgumentText(const char* lpsz, const CodePage& ansi) {
  return DecodeText(ansi, lpsz, strlen(lpsz));
}

}  // namespace
}  // namespace mosri_posix

extern "C" DWORD GetPrivateProfileStringA(const char* lpszSection, const char* lpszKey,
                                          const char* lpszDefault, char* lpszOut, DWORD nSize,
                                          const char* lpszFile) {
  using namespace mosri_posix;
  if (lpszOut == nullptr || nSize == 0) return 0;
  const CodePage& ansi = *FindCodePage(CP_ACP);
  std::u16string strDefault = DefaultOf(lpszDefault, ansi);
  std::string strContent;
  if (lpszFile == nullptr || !ReadWholeFile(lpszFile, &strContent)) {
    // Without a file the default goes out as given (its quotes too), as on Windows.
    SetLastError(ERROR_FILE_NOT_FOUND);
    return CopyCut(ansi, EncodeText(ansi, strDefault), lpszOut, nSize);
  }
  IniFile ini(FileText(strContent, ansi));
  std::vector<std::string> names;
  if (lpszSection == nullptr) {
    for (const IniFile::Section& section : ini.Sections()) {
      if (!section.strName.empty()) names.push_back(EncodeText(ansi, section.strName));
    }
    return CopySectionNames(ansi, names, lpszOut, nSize);
  }
  std::u16string strSection = ArgumentText(lpszSection, ansi);
  if (lpszKey == nullptr) {
    if (const IniFile::Section* pSection = ini.FindSection(strSection, false)) {
      for (const IniFile::Key& key : pSection->keys) {
        if (key.bHasValue) names.push_back(EncodeText(ansi, key.strName));  // no bare names
      }
    }
    if (!names.empty() && nSize > 2) return CopyKeyNames(ansi, names, lpszOut, nSize);
  } else {
    const IniFile::Key* pKey = ini.Find(strSection, ArgumentText(lpszKey, ansi));
    if (pKey != nullptr && pKey->bHasValue) {
      return CopyCut(ansi, EncodeText(ansi, IniFile::Unquoted(pKey->strValue)), lpszOut, nSize);
    }
  }
  return CopyCut(ansi, EncodeText(ansi, IniFile::Unquoted(strDefault)), lpszOut, nSize);
}
