// Run lengths and seeds of the long-running suites come from the environment.
#pragma once

#include <stdint.h>
#include <stdlib.h>

namespace mosri_test {

// The number in the environment variable (decimal, or 0x... hex), or dwDefault when it is
// unset, empty or not a number.
inline uint32_t EnvNumber(const char* lpszName, uint32_t dwDefault) {
  const char* lpszValue = getenv(lpszName);
  if (!lpszValue || !*lpszValue) return dwDefault;
  char* pEnd = nullptr;
  const unsigned long ulValue = strtoul(lpszValue, &pEnd, 0);
  return *pEnd == '\0' ? static_cast<uint32_t>(ulValue) : dwDefault;
}

}  // namespace mosri_test
