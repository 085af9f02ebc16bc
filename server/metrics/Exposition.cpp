#include "server/metrics/Exposition.h"

#include <stdio.h>

namespace authsrv {
namespace {

const char* const kCommandNames[Counters::kCommands] = {"308", "310"};
// Verdict's order, then a resend.
const char* const kOutcomeNames[Counters::kOutcomes] = {"questions", "verified", "refused", "locked",
                                                        "throttled", "replayed", "resent"};
// Handling's order up to Decided, then a failed accept.
const char* const kErrorNames[Counters::kErrors] = {"malformed",         "unknown_uin", "undecipherable",
                                                    "store_unavailable", "unanswered",  "accept"};
// CloseReason's order.
const char* const kCloseNames[Counters::kCloseReasons] = {"client",   "deadline", "give_way",  "no_room",
                                                          "exchange", "fault",    "bad_frame", "error"};

class Page {
 public:
  void Head(const char* pszName, const char* pszType, const char* pszHelp) {
    m_strText +=
        std::string("# HELP ") + pszName + " " + pszHelp + "\n# TYPE " + pszName + " " + pszType + "\n";
  }
  // name{labels} value; labels is "" or k="v",...
  void Sample(const char* pszName, const std::string& labels, const std::string& value) {
    m_strText += pszName;
    if (!labels.empty()) m_strText += "{" + labels + "}";
    m_strText += " " + value + "\n";
  }
  void Sample(const char* pszName, const std::string& labels, uint64_t nValue) {
    Sample(pszName, labels, std::to_string(nValue));
  }
  std::string m_strText;
};

std::string Label(const char* pszKey, const char* pszValue) {
  return std::string(pszKey) + "=\"" + pszValue + "\"";
}

std::string Seconds(uint64_t nUs) {
  char sz[32];
  snprintf(sz, sizeof sz, "%.6f", static_cast<double>(nUs) / 1e6);
  return sz;
}

void Latency(const Counters& c, Page& page) {
  const char kName[] = "authserverd_reply_latency_seconds";
  page.Head(kName, "histogram", "Time from a request's last byte to its reply handed to the socket.");
  const std::string bucket = std::string(kName) + "_bucket";
  uint64_t nBelow = 0;
  for (size_t i = 0; i < Counters::kBuckets; ++i) {
    nBelow += c.LatencyBuckets()[i];
    char szBound[32] = "+Inf";
    if (i < kLatencyBoundsUs.size()) snprintf(szBound, sizeof szBound, "%g", kLatencyBoundsUs[i] / 1e6);
    page.Sample(bucket.c_str(), Label("le", szBound), nBelow);
  }
  page.Sample((std::string(kName) + "_sum").c_str(), "", Seconds(c.LatencySumUs()));
  page.Sample((std::string(kName) + "_count").c_str(), "", nBelow);
}

}  // namespace

const char* const kPhaseNames[4] = {"idle", "reading", "busy", "sending"};

std::string Expose(const Counters& c, const Snapshot& s) {
  Page page;
  page.Head("authserverd_requests_total", "counter", "Requests answered, by command and outcome.");
  for (size_t i = 0; i < Counters::kCommands; ++i)
    for (size_t j = 0; j < Counters::kOutcomes; ++j)
      page.Sample("authserverd_requests_total",
                  Label("command", kCommandNames[i]) + "," + Label("outcome", kOutcomeNames[j]),
                  c.RequestCounts()[i][j]);
  page.Head("authserverd_errors_total", "counter",
            "Requests closed unanswered, failed accepts and store time-outs.");
  for (size_t i = 0; i < Counters::kErrors; ++i)
    page.Sample("authserverd_errors_total", Label("kind", kErrorNames[i]), c.ErrorCounts()[i]);
  page.Sample("authserverd_errors_total", Label("kind", "store_timeout"), s.store.nTimeouts);
  page.Head("authserverd_connection_closes_total", "counter", "Connections ended, by reason.");
  for (size_t i = 0; i < Counters::kCloseReasons; ++i)
    page.Sample("authserverd_connection_closes_total", Label("reason", kCloseNames[i]), c.CloseCounts()[i]);
  page.Head("authserverd_connections", "gauge", "Open connections, by phase.");
  for (size_t i = 0; i < s.phases.size(); ++i)
    page.Sample("authserverd_connections", Label("phase", kPhaseNames[i]), s.phases[i]);
  page.Head("authserverd_store_round_trips_total", "counter", "Commands sent to Redis and answered.");
  page.Sample("authserverd_store_round_trips_total", "", s.store.nRoundTrips);
  page.Head("authserverd_store_info", "gauge", "The store in use.");
  page.Sample("authserverd_store_info", Label("kind", s.pszStoreKind), 1);
  Latency(c, page);
  return page.m_strText;
}

}  // namespace authsrv
