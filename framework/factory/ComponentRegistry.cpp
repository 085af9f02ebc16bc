#include "framework/factory/ComponentRegistry.h"

#include <string.h>

#include <mutex>
#include <utility>
#include <vector>

#include "platform/Win32.h"
#include "runtime/IniChain.h"

namespace mosfact {
namespace {

enum { SETTING_CHARS = 4096 };

std::mutex g_defaultMutex;
std::string g_strDefaultRegistry;  // SetDLLRegistry's path
unsigned long g_nGeneration = 0;   // under g_defaultMutex

// A chain followed from one start path: the files it read (the start file first) and the
// one it ended at, each with its stamp taken before it was read.
struct ChainFile {
  std::string strPath;
  MOSRI_FILE_STAMP stamp;
};
struct Chain {
  std::string strStart;
  std::vector<ChainFile> files;
  RegistryFile end;
};

enum { MAX_CHAINS = 4 };  // the default start path and the few a process names
std::mutex g_chainMutex;

// Under g_chainMutex, the most recently followed first. Never destroyed, as the framework
// (components may still be made during process exit).
std::vector<Chain>& Chains() {
  static std::vector<Chain>* s_pChains = new std::vector<Chain>();
  return *s_pChains;
}

void StampBeforeReading(void* pFiles, const char* lpszFile) {
  static_cast<std::vector<ChainFile>*>(pFiles)->push_back({lpszFile, MosriFileStamp(lpszFile)});
}

bool Unchanged(const Chain& chain) {
  for (const ChainFile& file : chain.files) {
    if (!MosriSameFileStamp(MosriFileStamp(file.strPath.c_str()), file.stamp)) return false;
  }
  return true;
}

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

RegistryFile ResolveRegistry(const char* lpszStart, EChainFailure eFailure) {
  std::string strStart = lpszStart ? lpszStart : "";
  if (strStart.empty()) {
    std::lock_guard<std::mutex> lock(g_defaultMutex);
    strStart = g_strDefaultRegistry;
  }
  std::lock_guard<std::mutex> lock(g_chainMutex);
  std::vector<Chain>& chains = Chains();
  for (auto it = chains.begin(); it != chains.end(); ++it) {
    if (it->strStart != strStart) continue;
    const bool bFailed = it->end.strPath.empty();
    if (Unchanged(*it) && !(bFailed && eFailure == CHAIN_FAILURE_EVERY_CALL)) return it->end;
    chains.erase(it);
    break;
  }
  Chain chain;
  chain.strStart = strStart;
  char szIni[MOSRI_INI_PATH_CHARS] = {0};
  FindIniFile(strStart.c_str(), szIni, sizeof szIni, LOCATOR_FIRST, &StampBeforeReading,
              &chain.files);
  chain.end.strPath = szIni;
  if (szIni[0]) {
    // The end file was stamped when the chain read it, unless a relative Redirect named it.
    if (chain.files.empty() || chain.files.back().strPath != chain.end.strPath) {
      StampBeforeReading(&chain.files, szIni);
    }
    chain.end.stamp = chain.files.back().stamp;
    chain.end.lpszNotAFile = MosriNotAFile(szIni);
  }
  const RegistryFile end = chain.end;
  chains.insert(chains.begin(), std::move(chain));
  if (chains.size() > MAX_CHAINS) chains.pop_back();
  return end;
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
