/*
 * Sorts a copy of the samples and reads the minimum, median and 99th percentile from it by rank.
 */
#include "bench/common/Stats.h"

#include <algorithm>
#include <cmath>

namespace bench {
namespace {

// Needs a non-empty sorted vector. Five samples at 0.5 give ceil(2.5) = 3, so index 2.
double Rank(const std::vector<double>& sorted, double dFraction) {
  size_t n = static_cast<size_t>(std::ceil(dFraction * double(sorted.size())));
  return sorted[std::min(sorted.size() - 1, n == 0 ? 0 : n - 1)];
}

}  // namespace

Summary Summarize(std::vector<double> samples) {
  Summary s;
  if (samples.empty()) return s;
  std::sort(samples.begin(), samples.end());
  s.nSamples = int(samples.size());
  s.dMin = samples.front();
  s.dMedian = Rank(samples, 0.5);
  s.dP99 = Rank(samples, 0.99);
  return s;
}

}  // namespace bench
