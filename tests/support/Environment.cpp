#include "support/Environment.h"

#include <stdlib.h>

#include "platform/Win32.h"

namespace mosri_test {
namespace {

#ifdef _WIN32
std::wstring Wide(const std::string& strUtf8) {
  std::wstring strOut(strUtf8.size() + 1, L'\0');
  int n = MultiByteToWideChar(CP_UTF8, 0, strUtf8.c_str(), -1, &strOut[0], static_cast<int>(strOut.size()));
  strOut.resize(n > 0 ? static_cast<size_t>(n) - 1 : 0);
  return strOut;
}

std::string Utf8(const std::wstring& strWide) {
  std::string strOut(strWide.size() * 4 + 1, '\0');
  int n = WideCharToMultiByte(CP_UTF8, 0, strWide.c_str(), -1, &strOut[0], static_cast<int>(strOut.size()),
                              nullptr, nullptr);
  strOut.resize(n > 0 ? static_cast<size_t>(n) - 1 : 0);
  return strOut;
}

bool Read(const std::string& strName, std::string* pValue) {
  const std::wstring strWideName = Wide(strName);
  DWORD nSize = GetEnvironmentVariableW(strWideName.c_str(), nullptr, 0);
  if (nSize == 0) return false;  // not set (a set, empty one needs its terminator)
  std::wstring strValue(nSize, L'\0');
  nSize = GetEnvironmentVariableW(strWideName.c_str(), &strValue[0], nSize);
  strValue.resize(nSize);
  *pValue = Utf8(strValue);
  return true;
}

void Write(const std::string& strName, const std::string* pValue) {
  SetEnvironmentVariableW(Wide(strName).c_str(), pValue ? Wide(*pValue).c_str() : nullptr);
}
#else
bool Read(const std::string& strName, std::string* pValue) {
  const char* lpszValue = getenv(strName.c_str());
  if (lpszValue) *pValue = lpszValue;
  return lpszValue != nullptr;
}

void Write(const std::string& strName, const std::string* pValue) {
  if (pValue) setenv(strName.c_str(), pValue->c_str(), 1);
  else unsetenv(strName.c_str());
}
#endif

}  // namespace

ScopedVariable::ScopedVariable(const std::string& strName, const std::string& strUtf8Value)
    : m_strName(strName) {
  m_bWasSet = Read(strName, &m_strOldValue);
  Write(strName, &strUtf8Value);
}

ScopedVariable::ScopedVariable(const std::string& strName) : m_strName(strName) {
  m_bWasSet = Read(strName, &m_strOldValue);
  Write(strName, nullptr);
}

ScopedVariable::~ScopedVariable() { Write(m_strName, m_bWasSet ? &m_strOldValue : nullptr); }

}  // namespace mosri_test
