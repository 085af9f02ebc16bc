#include "framework/log/LogHeader.h"

#include <stdio.h>

#include "framework/log/FileVersion.h"
#include "mosri/Factory.h"
#include "mosri/Version.h"
#include "platform/CalendarTime.h"
#include "platform/Win32.h"

namespace mosfact {
namespace {

// "2024-05-01 (UTC+08:00)": the local date and how far local time is from UTC.
std::string DateText(time_t now) {
  const struct tm local = MosriLocalTime(now), universal = MosriUniversalTime(now);
  int nDays = local.tm_yday - universal.tm_yday;
  if (local.tm_year != universal.tm_year) nDays = local.tm_year > universal.tm_year ? 1 : -1;
  const int nMinutes =
      nDays * 1440 + (local.tm_hour - universal.tm_hour) * 60 + (local.tm_min - universal.tm_min);
  const int nAbsolute = nMinutes < 0 ? -nMinutes : nMinutes;
  char szDate[64];
  snprintf(szDate, sizeof szDate, "%04d-%02d-%02d (UTC%c%02d:%02d)", local.tm_year + 1900, local.tm_mon + 1,
           local.tm_mday, nMinutes < 0 ? '-' : '+', nAbsolute / 60, nAbsolute % 60);
  return szDate;
}

std::string ProcessName() {
  char szPath[MAX_PATH] = {0};
  GetModuleFileNameA(nullptr, szPath, sizeof szPath);
  szPath[sizeof szPath - 1] = '\0';
  const std::string strPath = szPath;
  return strPath.substr(strPath.find_last_of("\\/") + 1);
}

std::string ModuleText(const RegistrySnapshot& registry) {
  const std::string strLibrary = registry.LibraryOf(MOSRI_ID_AUTH_ACCOUNT);
  if (strLibrary.empty()) return "AuthAccount.dll not in the registry";
  FileVersion version;
  if (ReadFileVersion(strLibrary, &version))
    return "AuthAccount.dll " + VersionText(version) + " (" + strLibrary + ")";
  const char* lpszState = _access(strLibrary.c_str(), 0) == 0 ? "without a version" : "missing";
  return std::string("AuthAccount.dll ") + lpszState + " (" + strLibrary + ")";
}

}  // namespace

std::string LogHeaderText(time_t now, const RegistrySnapshot& registry) {
  return "Log opened on " + DateText(now) + " by " + ProcessName() +
         ": MosFact.dll " MOSRI_VERSION_STRING ", " + ModuleText(registry) + ".";
}

}  // namespace mosfact
