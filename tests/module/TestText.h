// printf into a std::string, and the debugger-output lines the module host writes, as the tests
// expect them.
#pragma once

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mosri/Component.h"

namespace moduletest {

inline std::string Printf(const char* lpszFormat, ...) __attribute__((format(printf, 1, 2)));
inline std::string Printf(const char* lpszFormat, ...) {
  char szText[512];
  va_list args;
  va_start(args, lpszFormat);
  vsnprintf(szText, sizeof szText, lpszFormat, args);
  va_end(args);
  return szText;
}

// The two lines of a removal of an address ComponentMap does not list.
inline std::vector<std::string> UnlistedRemovalLines(const IComponent* pUnlisted) {
  return {"Mosri[Error]: To remove a component not exist",
          Printf("Mosri[Error]: IComponent* = 0x%p", static_cast<const void*>(pUnlisted))};
}

struct LeakedComponent {
  IComponent* pComponent;
  int nComponentId;
  unsigned int nCreatorId;
};

// The leak report over the given entries: a line each in address order between two separators.
inline std::vector<std::string> LeakReportLines(std::vector<LeakedComponent> leaks) {
  std::sort(leaks.begin(), leaks.end(), [](const LeakedComponent& a, const LeakedComponent& b) {
    return reinterpret_cast<uintptr_t>(a.pComponent) < reinterpret_cast<uintptr_t>(b.pComponent);
  });
  const std::string strSeparator =
      "Mosri[Error]:=================================================================";
  std::vector<std::string> lines = {
      strSeparator, Printf("Mosri[Error]:Found leak Mosri components. Count:%u", unsigned(leaks.size()))};
  for (const LeakedComponent& leak : leaks) {
    lines.push_back(Printf("Mosri[Error]:ComponentID:0x%08x CreatorID:0x%08x Pointer:0x%08x",
                           static_cast<unsigned int>(leak.nComponentId), leak.nCreatorId,
                           static_cast<unsigned int>(reinterpret_cast<uintptr_t>(leak.pComponent))));
  }
  lines.push_back(strSeparator);
  return lines;
}

}  // namespace moduletest
