#include "server/exchange/Fault.h"

#include "server/codec/TextUtil.h"

namespace authsrv {
namespace {

struct ModeName {
  const char* pszName;
  FaultMode mode;
  bool bTakesArg;
  bool bNeedsArg;
};

const ModeName kModes[] = {
    {"never", FaultMode::Never, false, false},   {"late", FaultMode::Late, true, true},
    {"close", FaultMode::Close, true, true},     {"garbage", FaultMode::Garbage, false, false},
    {"tamper", FaultMode::Tamper, false, false}, {"refuse", FaultMode::Refuse, false, false},
    {"split", FaultMode::Split, true, false},
};

}  // namespace

bool ParseFaultRule(const std::string& strRule, FaultRule& rule, std::string& error) {
  error = "bad fault " + strRule + ": expected MODE[:ARG]@308 or @310, optionally xCOUNT";
  const size_t at = strRule.find('@');
  if (at == std::string::npos) return false;
  std::string head = strRule.substr(0, at), target = strRule.substr(at + 1), arg;
  const size_t colon = head.find(':');
  const bool bHasArg = colon != std::string::npos;
  if (bHasArg) {
    arg = head.substr(colon + 1);
    head.resize(colon);
  }
  const ModeName* mode = nullptr;
  for (const ModeName& m : kModes)
    if (head == m.pszName) mode = &m;
  if (!mode) return false;
  if ((bHasArg && !mode->bTakesArg) || (!bHasArg && mode->bNeedsArg)) {
    error = "fault " + head + (mode->bTakesArg ? " takes a number: " + head + ":N" : " takes no value");
    return false;
  }
  FaultRule r;
  r.fault.mode = mode->mode;
  r.fault.nArg = r.fault.mode == FaultMode::Split ? 1 : 0;
  uint64_t v = 0;
  if (bHasArg) {
    if (!ParseDecimal(arg, 3600000, v)) {
      error = "fault " + head + ": bad number " + arg;
      return false;
    }
    r.fault.nArg = static_cast<uint32_t>(v);
  }
  const size_t x = target.find('x');
  if (x != std::string::npos) {
    if (!ParseDecimal(target.substr(x + 1), 1000000, v) || v == 0) {
      error = "fault " + strRule + ": the count after x must be a number from 1";
      return false;
    }
    r.nRemaining = static_cast<int>(v);
    target.resize(x);
  }
  if (target == "308") r.ushCommand = 308;
  else if (target == "310") r.ushCommand = 310;
  else return false;
  rule = r;
  error.clear();
  return true;
}

std::string DescribeFault(const Fault& fault) {
  for (const ModeName& m : kModes)
    if (m.mode == fault.mode)
      return m.bTakesArg ? std::string(m.pszName) + ":" + std::to_string(fault.nArg) : m.pszName;
  return "none";
}

bool FaultPlan::Add(const FaultRule& rule, std::string& error) {
  for (const FaultRule& r : m_lstRules)
    if (r.ushCommand == rule.ushCommand) {
      error = "only one fault per command: " + std::to_string(rule.ushCommand) + " has one already";
      return false;
    }
  m_lstRules.push_back(rule);
  return true;
}

Fault FaultPlan::Take(uint16_t ushCommand) {
  for (FaultRule& r : m_lstRules) {
    if (r.ushCommand != ushCommand || r.nRemaining == 0) continue;
    if (r.nRemaining > 0) --r.nRemaining;
    return r.fault;
  }
  return Fault{};
}

}  // namespace authsrv
