// The log facility of the process: the settings of the component registry's section "Log",
// the one log file and the one critical section that serialises writes to it.
//
//   [Log]
//   File=%LOCALAPPDATA%\Game\mosri.log  ; environment variables expanded; a relative path is
//                                       ; taken from the registry file's folder; none: no file
//   FileSizeLimit=4194304   ; a file of this size or more is moved to <File>.1 when it is opened
//   DebugLevels=1           ; flag words (1 Error, 2 Trace) for every component
//   FileLevels=3
//   DebugLevels.1250=3      ; the same for one component ID
//
// Without a setting, Error lines go to the debugger output (DebugLevels 1) and nothing to a
// file. The settings are those of a registry snapshot (ComponentRegistry.h), taken again at a
// registration that finds a newer one. The file is opened by the first registration that needs
// it (LogFile.h: its missing folders made, rotated when full), begins with the facility's header
// line (LogHeader.h), and stays open (and the same) for the life of the process. A path the
// facility cannot open is said once in the debugger output. The facility writes the framework's
// own lines too.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "base/Mutex.h"
#include "framework/factory/ComponentRegistry.h"
#include "framework/log/LogPath.h"
#include "mosri/Factory.h"
#include "platform/Win32.h"

namespace mosfact {

class LogFacility {
 public:
  // Reads the settings through registry, which outlives the facility.
  explicit LogFacility(ComponentRegistry& registry);
  LogFacility(const LogFacility&) = delete;
  LogFacility& operator=(const LogFacility&) = delete;

  // The start path of the component registry whose section "Log" is in force from now on (what
  // CreateInstance was given); until one is given, the default registry's.
  void UseRegistry(const char* lpszStart);
  // ComponentFactory::RegisterLog: fills the flag words now (they are not kept) and, when a log
  // file is open, *ppTarget, from the registry's snapshot as the registry answers it now.
  int Register(int nComponentId, DWORD* pDebugFlags, DWORD* pFileFlags, LogTarget** ppTarget);

  // The framework's own lines, "[T<tid>][M<id>][Error|Trace]<text>\n", as the settings decide.
  void Error(int nComponentId, const char* lpszFormat, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 3, 4)))
#endif
      ;
  void Trace(int nComponentId, const char* lpszFormat, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 3, 4)))
#endif
      ;

 private:
  struct Levels {
    DWORD dwDebug;
    DWORD dwFile;
  };
  Levels LevelsOf(int nComponentId) REQUIRES(m_mutex);
  // Takes the settings of the snapshot, unless they are those in force already.
  void TakeSettings(std::shared_ptr<const RegistrySnapshot> pRegistry) REQUIRES(m_mutex);
  void OpenFile(const LogPath& path, unsigned long long nSizeLimit, const RegistrySnapshot& registry);
  void WriteLine(int nComponentId, DWORD dwLevel, const char* lpszLevel, const char* lpszFormat,
                 va_list args);
  void WriteFileLine(const char* lpszLine);

  ComponentRegistry& m_registry;
  Mutex m_mutex;
  std::string m_strStart GUARDED_BY(m_mutex);  // empty: the default registry
  // Where the levels below come from.
  std::shared_ptr<const RegistrySnapshot> m_pSettings GUARDED_BY(m_mutex);
  Levels m_default GUARDED_BY(m_mutex){MOSRI_LOG_ERROR, 0};
  std::map<int, Levels> m_perComponent GUARDED_BY(m_mutex);

  CRITICAL_SECTION m_fileLock;  // handed out in the LogTarget, held around every file write
  LogTarget m_target;
  std::string m_strFilePath;  // the file opened, or the one that could not be opened
  int m_nLine = 0;            // numbers the framework's own file lines
};

}  // namespace mosfact
