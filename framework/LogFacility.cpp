/*
 * Settles which Error and Trace lines of a component go to the debugger output and which to the
 * log file, and writes the framework's own lines by the same rules. Register first drops settings
 * that have gone stale; LevelsOf then loads them if needed and answers from a per-component cache.
 * WriteLine uses LevelsOf without that check, so an edited registry file is noticed at a
 * registration, not here. m_mutex covers settings and cache; m_fileLock covers file writes and is
 * shared through the LogTarget.
 */
#include "framework/LogFacility.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "framework/ComponentRegistry.h"
#include "runtime/IniChain.h"

namespace mosfact {
namespace {

enum { LINE_BYTES = 1024, FORMAT_BYTES = 256 };

// A flag word as written in the file ("3", "0x3"); false when blank or not a number.
bool ParseFlags(const std::string& strValue, DWORD* pFlags) {
  // An empty text would pass the end check below as the number 0 and switch a default off. On
  // false the flags stay as they were, so callers put the fallback there first.
  if (strValue.empty()) return false;
  char* pEnd = nullptr;
  // Base 0 reads "0x3" as 3, but also "010" as octal 8, of which the mask leaves nothing. A number
  // with other text behind it is refused whole.
  unsigned long nValue = strtoul(strValue.c_str(), &pEnd, 0);
  if (*pEnd != '\0') return false;
  *pFlags = static_cast<DWORD>(nValue) & (MOSRI_LOG_ERROR | MOSRI_LOG_TRACE);
  return true;
}

// Makes each missing folder on the way to a file (logs\2024\x.log: logs, then logs\2024).
// A folder that cannot be made is left to the open that follows, which reports it.
void CreateFoldersFor(const std::string& strFilePath) {
  for (size_t nAt = strFilePath.find_first_of("\\/", 1); nAt != std::string::npos;
       nAt = strFilePath.find_first_of("\\/", nAt + 1)) {
    CreateDirectoryA(strFilePath.substr(0, nAt).c_str(), nullptr);
  }
}

HANDLE OpenForAppending(const std::string& strPath) {
  // OPEN_ALWAYS keeps the old content but leaves the file position at 0; WriteFileLine moves to
  // the end before it writes.
  return CreateFileA(strPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

LogFacility::LogFacility() {
  InitializeCriticalSection(&m_fileLock);
  m_target.pLock = &m_fileLock;
  m_target.hFile = INVALID_HANDLE_VALUE;
}

void LogFacility::UseRegistry(const std::string& strIniPath) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_bLoaded && strIniPath == m_strIniPath) return;
  m_strIniPath = strIniPath;
  m_bDefaultPath = false;
  m_bLoaded = false;
}

void LogFacility::ForgetChangedSettings() {
  if (!m_bLoaded) return;
  if (SettingsGeneration() != m_nGeneration) {
    m_bLoaded = false;
  } else if (m_bDefaultPath) {
    // The default registry is the end of a chain whose files may name another end now.
    const RegistryFile registry = ResolveRegistry(nullptr, CHAIN_FAILURE_WHEN_CHANGED);
    // Both must match: another path means the chain ends elsewhere now, another stamp that the
    // same file has changed.
    m_bLoaded = registry.strPath == m_strIniPath && MosriSameFileStamp(registry.stamp, m_stamp);
  } else {
    m_bLoaded = MosriSameFileStamp(MosriFileStamp(m_strIniPath.c_str()), m_stamp);
  }
}

void LogFacility::LoadSettings() {
  if (m_bLoaded) return;
  m_bLoaded = true;
  // Generation and stamp are taken before the values are read, so a change made during the reading
  // shows as a difference at the next registration.
  m_nGeneration = SettingsGeneration();
  if (m_strIniPath.empty() || m_bDefaultPath) {
    const RegistryFile registry = ResolveRegistry(nullptr);
    m_strIniPath = registry.strPath;
    m_stamp = registry.stamp;
    m_bDefaultPath = true;
  } else {
    m_stamp = MosriFileStamp(m_strIniPath.c_str());
  }
  // The built-in levels come back first, since ParseFlags leaves them alone when a key is gone or
  // is no number.
  m_default = Levels{MOSRI_LOG_ERROR, 0};
  m_perComponent.clear();
  ParseFlags(ReadSetting(m_strIniPath, "Log", "DebugLevels"), &m_default.dwDebug);
  ParseFlags(ReadSetting(m_strIniPath, "Log", "FileLevels"), &m_default.dwFile);
  std::string strFile = ReadSetting(m_strIniPath, "Log", "File");
  // A file once open is kept even when the File key changes, because Register may have handed out
  // pointers to m_target.
  if (!strFile.empty() && m_target.hFile == INVALID_HANDLE_VALUE) {
    char szPath[MOSRI_INI_PATH_CHARS] = {0};
    if (IsAbsolutePath(strFile.c_str())) {
      snprintf(szPath, sizeof szPath, "%s", strFile.c_str());
    } else {
      JoinToDirectory(m_strIniPath.c_str(), strFile.c_str(), szPath, sizeof szPath);
    }
    OpenFile(szPath);
  }
}

void LogFacility::OpenFile(const std::string& strPath) {
  if (strPath == m_strFilePath) return;  // this one failed before: say so once
  m_strFilePath = strPath;
  HANDLE hFile = OpenForAppending(strPath);
  if (hFile == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PATH_NOT_FOUND) {
    CreateFoldersFor(strPath);
    hFile = OpenForAppending(strPath);
  }
  if (hFile == INVALID_HANDLE_VALUE) {
    char szLine[LINE_BYTES];
    // Sent straight to the debugger: Error would lock m_mutex, which the calling thread already
    // holds, and a std::mutex cannot be locked twice by one thread.
    snprintf(szLine, sizeof szLine, "[T%d][M%d][Error]Cannot open the log file %s (error %u).\n",
             static_cast<int>(GetCurrentThreadId()), static_cast<int>(MOSRI_ID_FACTORY),
             strPath.c_str(), static_cast<unsigned>(GetLastError()));
    OutputDebugStringA(szLine);
    return;
  }
  m_target.hFile = hFile;
}

LogFacility::Levels LogFacility::LevelsOf(int nComponentId) {
  LoadSettings();
  auto it = m_perComponent.find(nComponentId);
  if (it != m_perComponent.end()) return it->second;
  // Each key overrides its own word only. With DebugLevels=1, FileLevels=3 and DebugLevels.1250=3,
  // component 1250 gets 3 and 3, the others 1 and 3.
  Levels levels = m_default;
  const std::string strId = std::to_string(nComponentId);
  ParseFlags(ReadSetting(m_strIniPath, "Log", "DebugLevels." + strId), &levels.dwDebug);
  ParseFlags(ReadSetting(m_strIniPath, "Log", "FileLevels." + strId), &levels.dwFile);
  // The cached 0 cannot go stale: a file is opened only from LoadSettings, which empties the
  // cache.
  if (m_target.hFile == INVALID_HANDLE_VALUE) levels.dwFile = 0;
  m_perComponent[nComponentId] = levels;
  return levels;
}

int LogFacility::Register(int nComponentId, DWORD* pDebugFlags, DWORD* pFileFlags,
                          LogTarget** ppTarget) {
  std::lock_guard<std::mutex> lock(m_mutex);
  ForgetChangedSettings();
  const Levels levels = LevelsOf(nComponentId);
  if (pDebugFlags) *pDebugFlags = levels.dwDebug;
  if (pFileFlags) *pFileFlags = levels.dwFile;
  if (ppTarget && m_target.hFile != INVALID_HANDLE_VALUE) *ppTarget = &m_target;
  return 1;
}

void LogFacility::Error(int nComponentId, const char* lpszFormat, ...) {
  va_list args;
  va_start(args, lpszFormat);
  WriteLine(nComponentId, MOSRI_LOG_ERROR, "Error", lpszFormat, args);
  va_end(args);
}

void LogFacility::Trace(int nComponentId, const char* lpszFormat, ...) {
  va_list args;
  va_start(args, lpszFormat);
  WriteLine(nComponentId, MOSRI_LOG_TRACE, "Trace", lpszFormat, args);
  va_end(args);
}

void LogFacility::WriteLine(int nComponentId, DWORD dwLevel, const char* lpszLevel,
                            const char* lpszFormat, va_list args) {
  Levels levels;
  {
    // Held for the look-up only, so slow output does not block registrations.
    std::lock_guard<std::mutex> lock(m_mutex);
    levels = LevelsOf(nComponentId);
  }
  const bool bDebug = (levels.dwDebug & dwLevel) != 0;
  const bool bFile = (levels.dwFile & dwLevel) != 0;
  if (!bDebug && !bFile) return;
  // The text is cut to fit, the line feed always stays.
  char szLine[LINE_BYTES];
  int n = snprintf(szLine, sizeof szLine, "[T%d][M%d][%s]", static_cast<int>(GetCurrentThreadId()),
                   nComponentId, lpszLevel);
  if (n < 0) return;
  // One byte is held back for the line feed: after a 20-byte prefix the text may take 1002 bytes,
  // which with line feed and terminator makes 1024.
  vsnprintf(szLine + n, sizeof szLine - static_cast<size_t>(n) - 1, lpszFormat, args);
  strcat(szLine, "\n");
  if (bDebug) OutputDebugStringA(szLine);
  if (bFile) WriteFileLine(szLine);
}

void LogFacility::WriteFileLine(const char* lpszLine) {
  EnterCriticalSection(&m_fileLock);
  // Other writers may have moved the position or extended the file, so the end is sought anew
  // under the lock for each line.
  if (m_target.hFile != INVALID_HANDLE_VALUE &&
      !(SetFilePointer(m_target.hFile, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER &&
        GetLastError() != 0)) {
    time_t now = time(nullptr);
    struct tm local = {};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char szFileLine[LINE_BYTES] = {0};
    int n = snprintf(szFileLine, sizeof szFileLine, "%d\t%02d:%02d:%02d\t[P%d]%s", m_nLine,
                     local.tm_hour, local.tm_min, local.tm_sec,
                     static_cast<int>(GetCurrentProcessId()), lpszLine);
    ++m_nLine;
    // snprintf returns the length it wanted, which can exceed the buffer; no more than the 1023
    // bytes it stored may be written.
    if (n > static_cast<int>(sizeof szFileLine) - 1) n = sizeof szFileLine - 1;
    DWORD dwWritten = 0;
    if (n > 0) WriteFile(m_target.hFile, szFileLine, static_cast<DWORD>(n), &dwWritten, nullptr);
  }
  LeaveCriticalSection(&m_fileLock);
}

}  // namespace mosfact
