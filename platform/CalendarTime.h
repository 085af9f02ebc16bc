// The calendar time of a time_t, local or UTC, through the C runtime's thread-safe form on
// each target (localtime_s and gmtime_s on Windows, localtime_r and gmtime_r elsewhere).
#pragma once

#include <time.h>

inline struct tm MosriLocalTime(time_t t) {
  struct tm out = {};
#ifdef _WIN32
  localtime_s(&out, &t);
#else
  localtime_r(&t, &out);
#endif
  return out;
}

inline struct tm MosriUniversalTime(time_t t) {
  struct tm out = {};
#ifdef _WIN32
  gmtime_s(&out, &t);
#else
  gmtime_r(&t, &out);
#endif
  return out;
}
