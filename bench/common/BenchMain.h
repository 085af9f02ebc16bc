// The frame of a benchmark program: a failure ends the run through main as an exception, so
// that the servers and the temporary root are cleaned up by their destructors on the way out.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

[[noreturn]] inline void Fail(const std::string& what) { throw std::runtime_error(what); }

// A command line's list of counts ("1,100,1000"), each from 1 to nMax; fails on anything else.
inline std::vector<int> ParseCounts(const char* lpszList, long nMax) {
  std::vector<int> counts;
  for (const char* p = lpszList; *p;) {
    char* end = nullptr;
    const long n = strtol(p, &end, 10);
    if (end == p || n < 1 || n > nMax || (*end != ',' && *end != 0))
      Fail(std::string("bad count list: ") + lpszList);
    counts.push_back(int(n));
    p = *end == ',' ? end + 1 : end;
  }
  if (counts.empty()) Fail("the count list is empty");
  return counts;
}

// Runs pRun(argc, argv); a failure is written as "<lpszProgram>: <what>" and gives 1.
inline int RunBenchMain(const char* lpszProgram, int (*pRun)(int, char**), int argc, char** argv) {
  try {
    return pRun(argc, argv);
  } catch (const std::exception& e) {
    fprintf(stderr, "%s: %s\n", lpszProgram, e.what());
    return 1;
  }
}

}  // namespace bench
