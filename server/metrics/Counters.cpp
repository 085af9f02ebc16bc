#include "server/metrics/Counters.h"

#include "server/codec/Request.h"

namespace authsrv {

static_assert(static_cast<size_t>(Verdict::Replayed) + 1 == Counters::kResent,
              "a resend follows the verdicts");
static_assert(static_cast<size_t>(Handling::Decided) == Counters::kAcceptFailed,
              "a failed accept follows the errors of the exchange");

void Counters::Handled(const Outcome& outcome) {
  if (outcome.handling < Handling::Decided) {
    ++m_errors[static_cast<size_t>(outcome.handling)];
    return;
  }
  const size_t nOutcome =
      outcome.handling == Handling::Resent ? kResent : static_cast<size_t>(outcome.verdict);
  ++m_requests[outcome.ushCommand == kCmdVerify ? 0 : 1][nOutcome];
}

void Counters::Replied(uint64_t nUs) {
  size_t i = 0;
  while (i < kLatencyBoundsUs.size() && nUs > kLatencyBoundsUs[i]) ++i;
  ++m_buckets[i];
  m_nLatencySumUs += nUs;
}

}  // namespace authsrv
