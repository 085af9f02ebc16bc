#include "framework/log/LogFacility.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "framework/log/LogFile.h"
#include "framework/log/LogHeader.h"
#include "framework/log/LogPath.h"
#include "platform/CalendarTime.h"

namespace mosfact {
namespace {

enum { LINE_BYTES = 1024, FORMAT_BYTES = 256 };

const unsigned long long kDefaultSizeLimit = 4ull * 1024 * 1024;

// A flag word as written in the file ("3", "0x3"); false when blank or not a number.
bool ParseFlags(const std::string& strValue, DWORD* pFlags) {
  if (strValue.empty()) return false;
  char* pEnd = nullptr;
  unsigned long nValue = strtoul(strValue.c_str(), &pEnd, 0);
  if (*pEnd != '\0') return false;
  *pFlags = static_cast<DWORD>(nValue) & (MOSRI_LOG_ERROR | MOSRI_LOG_TRACE);
  return true;
}

// FileSizeLimit as written in the file ("4194304", "0x400000"; 0: never); the default when
// blank or not a number.
unsigned long long ParseSizeLimit(const std::string& strValue) {
  if (strValue.empty()) return kDefaultSizeLimit;
  char* pEnd = nullptr;
  const unsigned long long nValue = strtoull(strValue.c_str(), &pEnd, 0);
  return *pEnd == '\0' && strValue[0] != '-' ? nValue : kDefaultSizeLimit;
}

// A line of the facility's own about its file, in the format of the framework's lines.
std::string OwnLine(const char* lpszLevel, const std::string& strText) {
  return "[T" + std::to_string(GetCurrentThreadId()) + "][M" + std::to_string(MOSRI_ID_FACTORY) + "][" +
         lpszLevel + "]" + strText + "\n";
}

}  // namespace

LogFacility::LogFacility(ComponentRegistry& registry) : m_registry(registry) {
  InitializeCriticalSection(&m_fileLock);
  m_target.pLock = &m_fileLock;
  m_target.hFile = INVALID_HANDLE_VALUE;
}

void LogFacility::UseRegistry(const char* lpszStart) {
  if (!lpszStart) lpszStart = "";
  MutexLock lock(m_mutex);
  if (m_strStart == lpszStart) return;
  m_strStart = lpszStart;
  m_pSettings.reset();  // the framework's own next line follows the new registry too
}

void LogFacility::TakeSettings(std::shared_ptr<const RegistrySnapshot> pRegistry) {
  if (pRegistry == m_pSettings) return;
  m_pSettings = std::move(pRegistry);
  const RegistrySnapshot& registry = *m_pSettings;
  m_default = Levels{MOSRI_LOG_ERROR, 0};
  m_perComponent.clear();
  ParseFlags(registry.Value("Log", "DebugLevels"), &m_default.dwDebug);
  ParseFlags(registry.Value("Log", "FileLevels"), &m_default.dwFile);
  const std::string strFile = registry.Value("Log", "File");
  if (!strFile.empty() && m_target.hFile == INVALID_HANDLE_VALUE) {
    OpenFile(LogFilePath(strFile, registry.Path()), ParseSizeLimit(registry.Value("Log", "FileSizeLimit")),
             registry);
  }
}

void LogFacility::OpenFile(const LogPath& path, unsigned long long nSizeLimit,
                           const RegistrySnapshot& registry) {
  const std::string& strPath = path.strPath;
  if (strPath == m_strFilePath) return;  // this one failed before: say so once
  m_strFilePath = strPath;
  if (!path.strProblem.empty()) {
    OutputDebugStringA(
        OwnLine("Error", "Cannot open the log file " + strPath + ": the path " + path.strProblem + ".")
            .c_str());
    return;
  }
  const LogFileOpening opening = OpenLogFile(strPath, nSizeLimit);
  if (opening.hFile == INVALID_HANDLE_VALUE) {
    OutputDebugStringA(OwnLine("Error", "Cannot open the log file " + strPath + " (error " +
                                            std::to_string(opening.dwError) + ").")
                           .c_str());
    return;
  }
  m_target.hFile = opening.hFile;
  // Whatever FileLevels says: these tell the reader of the file what follows.
  WriteFileLine(OwnLine("Trace", LogHeaderText(time(nullptr), registry)).c_str());
  const std::string strFull = "The log file had reached FileSizeLimit (" + std::to_string(opening.nFullSize) +
                              " of " + std::to_string(nSizeLimit) + " bytes)";
  switch (opening.eRotation) {
    case LogFileOpening::ROTATION_NOT_DUE:
      break;
    case LogFileOpening::ROTATION_DONE:
      WriteFileLine(OwnLine("Trace", strFull + ": it is now " + strPath + ".1.").c_str());
      break;
    case LogFileOpening::ROTATION_IN_USE:
      WriteFileLine(OwnLine("Trace", strFull +
                                         " while another process had it open: this one appends to it, the "
                                         "first to open it alone moves it to " +
                                         strPath + ".1.")
                        .c_str());
      break;
    case LogFileOpening::ROTATION_FAILED:
      WriteFileLine(OwnLine("Error", strFull + " but cannot be moved to " + strPath + ".1 (error " +
                                         std::to_string(opening.dwError) + "): this one appends to it.")
                        .c_str());
      break;
  }
}

LogFacility::Levels LogFacility::LevelsOf(int nComponentId) {
  if (!m_pSettings) TakeSettings(m_registry.Snapshot(m_strStart.c_str(), CHAIN_FAILURE_WHEN_CHANGED));
  auto it = m_perComponent.find(nComponentId);
  if (it != m_perComponent.end()) return it->second;
  Levels levels = m_default;
  const std::string strId = std::to_string(nComponentId);
  ParseFlags(m_pSettings->Value("Log", "DebugLevels." + strId), &levels.dwDebug);
  ParseFlags(m_pSettings->Value("Log", "FileLevels." + strId), &levels.dwFile);
  if (m_target.hFile == INVALID_HANDLE_VALUE) levels.dwFile = 0;
  m_perComponent[nComponentId] = levels;
  return levels;
}

int LogFacility::Register(int nComponentId, DWORD* pDebugFlags, DWORD* pFileFlags, LogTarget** ppTarget) {
  MutexLock lock(m_mutex);
  TakeSettings(m_registry.Snapshot(m_strStart.c_str(), CHAIN_FAILURE_WHEN_CHANGED));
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

void LogFacility::WriteLine(int nComponentId, DWORD dwLevel, const char* lpszLevel, const char* lpszFormat,
                            va_list args) {
  Levels levels;
  {
    MutexLock lock(m_mutex);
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
  vsnprintf(szLine + n, sizeof szLine - static_cast<size_t>(n) - 1, lpszFormat, args);
  strcat(szLine, "\n");
  if (bDebug) OutputDebugStringA(szLine);
  if (bFile) WriteFileLine(szLine);
}

void LogFacility::WriteFileLine(const char* lpszLine) {
  EnterCriticalSection(&m_fileLock);
  if (m_target.hFile != INVALID_HANDLE_VALUE &&
      !(SetFilePointer(m_target.hFile, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER &&
        GetLastError() != 0)) {
    const struct tm local = MosriLocalTime(time(nullptr));
    char szFileLine[LINE_BYTES] = {0};
    int n = snprintf(szFileLine, sizeof szFileLine, "%d\t%02d:%02d:%02d\t[P%d]%s", m_nLine, local.tm_hour,
                     local.tm_min, local.tm_sec, static_cast<int>(GetCurrentProcessId()), lpszLine);
    ++m_nLine;
    if (n > static_cast<int>(sizeof szFileLine) - 1) n = sizeof szFileLine - 1;
    DWORD dwWritten = 0;
    if (n > 0) WriteFile(m_target.hFile, szFileLine, static_cast<DWORD>(n), &dwWritten, nullptr);
  }
  LeaveCriticalSection(&m_fileLock);
}

}  // namespace mosfact
