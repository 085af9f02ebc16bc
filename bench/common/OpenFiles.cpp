/*
 * Lifts the process's soft limit of open files to the hard limit and fails when that is too low.
 */
#include "bench/common/OpenFiles.h"

#include <sys/resource.h>

#include <string>

#include "bench/common/BenchMain.h"

namespace bench {

void RaiseOpenFileLimit(long nNeeded) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  // An unlimited value passes without being compared.
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < rlim_t(nNeeded))
    Fail("the run needs " + std::to_string(nNeeded) + " open files; the hard limit is " +
         std::to_string(limit.rlim_cur) + " (ulimit -Hn)");
}

}  // namespace bench
