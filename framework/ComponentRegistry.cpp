#include "framework/ComponentRegistry.h"

#include <string.h>

#include <mutex>
#include <vector>

#include "platform/Win32.h"
#include "runtime/IniChain.h"

namespace mosfact {
namespace {

enum { SETTING_CHARS = 4096 };

std::mutex g_defaultMutex;
std::string g_strDefaultRegistry;  // SetDLLRegistry's path
unsigned long g_nGeneration = 0;   // under g_defaultMutex

}  // namespace

void SetDefaultRegistry(const char* lpszPath) {
  std::lock_guard<std::mutex> lock(g_defaultMutex);
  const bool bFits = lpszPath != nullptr && strlen(lpszPath) < MOSRI_INI_PATH_CHARS;
  g_strDefaultRegistry = bFits ? lpszPath : "";
  ++g_nGeneration;
}

unsigned long SettingsGeneration() {
  std::lock_guard<std::mutex> lock(g_defaultMutex);
  return g_nGeneration;
}

std::string ResolveRegistry(const char* lpszStart) {
  std::string strStart = lpszStart ? lpszStart : "";
  if (strStart.empty()) {
    std::lock_guard<std::mutex> lock(g_defaultMutex);
    strStart = g_strDefaultRegistry;
  }
  char szIni[MOSRI_INI_PATH_CHARS] = {0};
  FindIniFile(strStart.c_str(), szIni, sizeof szIni, LOCATOR_FIRST);
  return szIni;
}

std::string LibraryPathOf(const std::string& strIniPath, int nComponentId) {
  if (ReadSetting(strIniPath, std::to_string(nComponentId).c_str(), "DLL").empty()) return "";
  char szLibrary[MOSRI_INI_PATH_CHARS] = {0};
  FindLibraryPath(strIniPath.c_str(), std::to_string(nComponentId).c_str(), szLibrary,
                  sizeof szLibrary);
  return szLibrary;
}

std::string ReadSetting(const std::string& strIniPath, const char* lpszSection,
                        const std::string& strKey) {
  if (strIniPath.empty()) return "";
  std::vector<char> value(SETTING_CHARS, '\0');
  GetPrivateProfileStringA(lpszSection, strKey.c_str(), "", value.data(),
                           static_cast<DWORD>(value.size()), strIniPath.c_str());
  value.back() = '\0';
  return value.data();
}

bool HasSection(const std::string& strIniPath, const char* lpszSection) {
  if (strIniPath.empty()) return false;
  // A null key lists the section's key names; nothing listed: no such section (or empty).
  char szKeys[SETTING_CHARS] = {0};
  return GetPrivateProfileStringA(lpszSection, nullptr, "", szKeys, sizeof szKeys,
                                  strIniPath.c_str()) > 0;
}

}  // namespace mosfact
