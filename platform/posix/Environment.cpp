// ExpandEnvironmentStringsW over the process's environment (UTF-8 names and values).
#include <string.h>
#include <strings.h>

#include <string>

#include "platform/Win32.h"
#include "platform/posix/CodePage.h"

extern char** environ;

namespace {

// The value of a variable: an exact name first, then one that differs only in case, as
// Windows compares names. False when none is set.
bool FindVariable(const std::string& strName, std::string* pValue) {
  if (strName.empty() || strName.find('=') != std::string::npos) return false;
  const char* lpszFound = nullptr;
  for (char** ppEntry = environ; ppEntry != nullptr && *ppEntry != nullptr; ++ppEntry) {
    const char* lpszEntry = *ppEntry;
    if (strncasecmp(lpszEntry, strName.c_str(), strName.size()) != 0 || lpszEntry[strName.size()] != '=')
      continue;
    if (strncmp(lpszEntry, strName.c_str(), strName.size()) == 0) {
      lpszFound = lpszEntry;
      break;
    }
    if (lpszFound == nullptr) lpszFound = lpszEntry;
  }
  if (lpszFound == nullptr) return false;
  *pValue = lpszFound + strName.size() + 1;
  return true;
}

std::u16string Expanded(const std::u16string& strSrc) {
  const mosri_posix::CodePage& utf8 = *mosri_posix::FindCodePage(CP_UTF8);
  std::u16string strOut;
  size_t nAt = 0;
  while (nAt < strSrc.size()) {
    const size_t nOpen = strSrc.find(u'%', nAt);
    const size_t nClose = nOpen == std::u16string::npos ? nOpen : strSrc.find(u'%', nOpen + 1);
    if (nClose == std::u16string::npos) {
      strOut.append(strSrc, nAt, std::u16string::npos);
      break;
    }
    strOut.append(strSrc, nAt, nOpen - nAt);
    std::string strValue;
    const std::u16string strName = strSrc.substr(nOpen + 1, nClose - nOpen - 1);
    if (FindVariable(mosri_posix::EncodeText(utf8, strName), &strValue)) {
      strOut += mosri_posix::DecodeText(utf8, strValue.data(), strValue.size());
    } else {
      strOut.append(strSrc, nOpen, nClose - nOpen + 1);  // an unknown %NAME% stays, both marks
    }
    nAt = nClose + 1;
  }
  return strOut;
}

}  // namespace

extern "C" DWORD ExpandEnvironmentStringsW(const WCHAR* lpSrc, WCHAR* lpDst, DWORD nSize) {
  if (lpSrc == nullptr || (lpDst == nullptr && nSize != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::u16string strOut = Expanded(lpSrc);
  const DWORD nNeeded = (DWORD)strOut.size() + 1;
  if (nNeeded <= nSize) memcpy(lpDst, strOut.c_str(), nNeeded * sizeof(WCHAR));
  return nNeeded;
}
