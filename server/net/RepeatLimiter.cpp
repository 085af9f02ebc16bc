#include "server/net/RepeatLimiter.h"

namespace authsrv {

std::string WithThousands(uint64_t n) {
  std::string digits = std::to_string(n);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string RepeatLimiter::KindOf(const std::string& text) {
  size_t from = 0;
  if (!text.empty() && text[0] == '#') {  // the connection's number
    const size_t blank = text.find(' ');
    from = blank == std::string::npos ? text.size() : blank + 1;
  }
  const size_t end = text.find_first_of("0123456789[", from);
  return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

bool RepeatLimiter::EndWindow(Kind& k, uint64_t nNow) {
  k.nWindowEndMs = nNow + kWindowMs;
  // A kind that overflowed its second gets no burst in the next: while it floods, one line a
  // second stands for it.
  k.nWritten = k.nHeld == 0 ? 0 : kBurst;
  if (k.nHeld == 0) return false;
  m_log.Line(k.nHeld == 1 ? k.strLast : k.strLast + " ... " + WithThousands(k.nHeld - 1) + " more like it");
  k.nHeld = 0;
  k.strLast.clear();
  return true;
}

void RepeatLimiter::Line(const std::string& text) {
  const uint64_t nNow = m_clock.SteadyMs();
  std::string kind = KindOf(text);
  if (m_mapKinds.size() >= kMaxKinds && m_mapKinds.find(kind) == m_mapKinds.end()) kind.clear();
  Kind& k = m_mapKinds[kind];
  if (nNow >= k.nWindowEndMs) EndWindow(k, nNow);
  if (k.nWritten < kBurst) {
    ++k.nWritten;
    m_log.Line(text);
    return;
  }
  ++k.nHeld;
  k.strLast = text;
}

void RepeatLimiter::Flush() {
  const uint64_t nNow = m_clock.SteadyMs();
  for (auto it = m_mapKinds.begin(); it != m_mapKinds.end();) {
    Kind& k = it->second;
    if (nNow < k.nWindowEndMs || EndWindow(k, nNow)) ++it;
    else it = m_mapKinds.erase(it);
  }
}

}  // namespace authsrv
