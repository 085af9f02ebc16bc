#include "server/Options.h"

#include "server/StoreChoice.h"
#include "server/codec/TextUtil.h"
#include "server/net/Process.h"

namespace authsrv {

namespace {

const char kUsageHead[] =
    "Usage: authserverd --accounts FILE [--listen ADDR:PORT] [options] [--fault=RULE ...]\n"
    "\n"
    "Reference authentication server: answers request 308 with the security items an account\n"
    "must pass (reply 309) and request 310 with the verdict and signature key (reply 311).\n"
    "Its first line on standard output is \"listening ADDR:PORT\"; then one line per event.\n"
    "\n"
    "  --accounts FILE     accounts file (see docs/server.md; samples/accounts.ini)\n"
    "  --listen ADDR:PORT  where to listen (default 127.0.0.1:8601); port 0 takes a free port\n"
    "  --metrics ADDR:PORT serve counters for Prometheus at http://ADDR:PORT/metrics (default\n"
    "                      off); no login: bind it to an operators' network only\n";

const char kUsageTail[] =
    "\n"
    "Replays and guessing (per UIN; times in seconds):\n"
    "  --replay-window S         refuse a timestamp older than the newest by more than S (300)\n"
    "  --nonce-memory S          keep seen nonces, their replies and the newest timestamp (600)\n"
    "  --session-life S          a session lives S from reply 309 (600)\n"
    "  --session-id-memory S     a session ID is not given again within S (3600)\n"
    "  --sessions-per-account N  open sessions per UIN; the oldest gives way (16)\n"
    "  --failure-limit N         wrong answers within the failure period, then 310s refused (5)\n"
    "  --failure-period S        from the first wrong answer (900)\n"
    "  --verify-limit N          requests 308 within the verify period (30)\n"
    "  --verify-period S         from the first of them (60)\n"
    "  --locked-result R         result of a 310 refused while the failure budget is spent (3)\n"
    "  --throttled-result R      result of a 308 refused past the verify limit (4)\n"
    "  --replayed-result R       result of a request refused as a replay (5)\n"
    "\n"
    "Connections:\n"
    "  --frame-deadline S        a frame must be whole within S of its first byte (10)\n"
    "  --idle-limit S            close a connection without traffic for S (600)\n"
    "  --peer-limit N            connections from one address (512)\n"
    "  --connection-limit N      connections in all (the descriptor limit less 64, at most\n"
    "                            1000000)\n"
    "                            at a limit the oldest idle connection makes room\n"
    "\n"
    "  --fault=RULE        spoil replies on purpose, RULE = MODE[:ARG]@CMD[xCOUNT]:\n"
    "                        never        read the request, never answer\n"
    "                        late:MS      answer MS milliseconds late\n"
    "                        close:N      send the first N bytes of the reply, then close\n"
    "                        garbage      send a frame of the reply's length full of noise\n"
    "                        tamper       send the reply with a changed tag (will not decipher)\n"
    "                        refuse       refuse (reply 309 or 311 with the refusal)\n"
    "                        split[:MS]   send the reply one byte at a time, MS apart (default 1)\n"
    "                      CMD is 308 or 310, the request whose reply is spoiled; xCOUNT spoils\n"
    "                      only the first COUNT such requests (default: all). One fault per\n"
    "                      command, e.g. --fault=never@308x1 --fault=tamper@310\n"
    "  --help              this text\n"
    "\n";

const char kExitUsage[] = " Exit codes: 0 stopped, 1 cannot start, 64 bad usage.\n";

// The options that belong to the store; StoreChoice.h says what each build makes of them.
const char* const kStoreOptions[] = {"--store", "--store-key", "--store-password-file", "--make-store-key",
                                     "--store-timeout"};

bool IsStoreOption(const std::string& arg) {
  for (const char* pszName : kStoreOptions)
    if (arg == pszName) return true;
  return false;
}

// Seven days come to 604800, the highest value an option in seconds accepts.
enum : uint32_t { kMaxSeconds = 7 * 86400, kMaxCount = 1000000 };

// pValue points into the caller's options, and both bounds are themselves allowed values.
struct NumberOption {
  const char* pszName;
  uint32_t* pValue;
  uint32_t nMin, nMax;
};

std::vector<NumberOption> NumberOptions(ServerOptions& o) {
  AccountLimits& l = o.limits;
  RefusalCodes& c = o.codes;
  ConnectionLimits& k = o.connections;
  return {
      {"--replay-window", &l.nReplayWindowS, 1, kMaxSeconds},
      {"--nonce-memory", &l.nNonceMemoryS, 1, kMaxSeconds},
      {"--session-life", &l.nSessionLifeS, 1, kMaxSeconds},
      {"--session-id-memory", &l.nSessionIdMemoryS, 1, kMaxSeconds},
      {"--sessions-per-account", &l.nSessionsPerAccount, 1, kMaxCount},
      {"--failure-limit", &l.nFailureLimit, 1, kMaxCount},
      {"--failure-period", &l.nFailurePeriodS, 1, kMaxSeconds},
      {"--verify-limit", &l.nVerifyLimit, 1, kMaxCount},
      {"--verify-period", &l.nVerifyPeriodS, 1, kMaxSeconds},
      // 0 is a verification and 1 a reply 309 with questions: a refusal is neither.
      {"--locked-result", &c.ulLocked, 2, 0xFFFFFFFFu},
      {"--throttled-result", &c.ulThrottled, 2, 0xFFFFFFFFu},
      {"--replayed-result", &c.ulReplayed, 2, 0xFFFFFFFFu},
      {"--frame-deadline", &k.nFrameDeadlineS, 1, kMaxSeconds},
      {"--idle-limit", &k.nIdleLimitS, 1, kMaxSeconds},
      {"--peer-limit", &k.nPeerLimit, 1, kMaxCount},
      {"--connection-limit", &k.nConnectionLimit, 1, kMaxCount},
  };
}

// The relations between the numbers that the store relies on.
bool CheckLimits(const AccountLimits& l, std::string& error) {
  // A nonce forgotten within the window would let its request be decided afresh. With a window of
  // 300 and a memory of 100, a request resent after 150 seconds is no longer known by its nonce,
  // yet its timestamp can still pass.
  if (l.nNonceMemoryS < l.nReplayWindowS) {
    error = "--nonce-memory must be at least --replay-window";
    return false;
  }
  // The record of an issued ID must last as long as the session. With a life of 600 and a memory
  // of 100, an ID could be drawn again from second 100 while its first session is still open.
  if (l.nSessionIdMemoryS < l.nSessionLifeS) {
    error = "--session-id-memory must be at least --session-life";
    return false;
  }
  return true;
}

}  // namespace

std::string ServerUsage() {
  return std::string(kUsageHead) + kStoreUsage + kUsageTail + kStopUsage + kExitUsage;
}

bool ParseServerOptions(int argc, const char* const* argv, ServerOptions& o, std::string& error) {
  bool bSeenFault308 = false, bSeenFault310 = false;
  const std::vector<NumberOption> numbers = NumberOptions(o);
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i], value;
    if (arg == "--help" || arg == "-h") {
      o.bHelp = true;
      return true;
    }
    const NumberOption* number = nullptr;
    const size_t eq = arg.find('=');
    if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
    }
    for (const NumberOption& n : numbers)
      if (arg == n.pszName) number = &n;
    std::string* pText = arg == "--listen"     ? &o.strListen
                         : arg == "--metrics"  ? &o.strMetrics
                         : arg == "--accounts" ? &o.strAccounts
                                               : nullptr;
    const bool bStore = IsStoreOption(arg);
    const bool bTakesValue = number || pText || bStore || arg == "--fault";
    if (bTakesValue && eq == std::string::npos) {
      if (i + 1 >= argc) {
        error = "missing value after " + arg;
        return false;
      }
      value = argv[++i];
    }
    if (number) {
      if (!ParseNumberOption(arg, value, number->nMin, number->nMax, *number->pValue, error)) return false;
    } else if (pText) {
      *pText = value;
    } else if (bStore) {
      if (!ParseStoreOption(arg, value, o, error)) return false;
    } else if (arg == "--fault") {
      FaultRule rule;
      if (!ParseFaultRule(value, rule, error)) return false;
      bool& seen = rule.ushCommand == 308 ? bSeenFault308 : bSeenFault310;
      if (seen) {
        error = "only one --fault per command (" + std::to_string(rule.ushCommand) + ")";
        return false;
      }
      seen = true;
      o.lstFaults.push_back(rule);
    } else {
      error = std::string("unknown argument ") + argv[i];
      return false;
    }
  }
  if (!o.strMakeStoreKey.empty()) return true;
  if (o.strAccounts.empty()) {
    error = "--accounts FILE is required";
    return false;
  }
  if (o.bRedis && o.strStoreKey.empty()) {
    error = "--store-key FILE is required with a Redis store (authserverd --make-store-key FILE makes one)";
    return false;
  }
  return CheckLimits(o.limits, error);
}

bool ParseNumberOption(const std::string& strName, const std::string& strValue, uint32_t nMin, uint32_t nMax,
                       uint32_t& out, std::string& error) {
  uint64_t v = 0;
  if (!ParseDecimal(strValue, nMax, v) || v < nMin) {
    error = strName + " must be a number from " + std::to_string(nMin) + " to " + std::to_string(nMax) +
            ", not " + strValue;
    return false;
  }
  out = static_cast<uint32_t>(v);
  return true;
}

}  // namespace authsrv
