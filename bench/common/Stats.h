// Order statistics of a sample of durations.
#pragma once

#include <vector>

namespace bench {

struct Summary {
  double dMedian = 0;
  double dP99 = 0;
  double dMin = 0;
  int nSamples = 0;
};

// Nearest-rank percentiles; an empty sample gives zeros.
Summary Summarize(std::vector<double> samples);

}  // namespace bench
