// The frame of a benchmark program: a failure ends the run through main as an exception, so
// that the servers and the temporary root are cleaned up by their destructors on the way out.
#pragma once

#include <stdio.h>

#include <exception>
#include <stdexcept>
#include <string>

namespace bench {

[[noreturn]] inline void Fail(const std::string& what) { throw std::runtime_error(what); }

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
