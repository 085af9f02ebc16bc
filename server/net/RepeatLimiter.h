// Keeps the lines that anyone can make the server write at will (those of connections that have
// made no request with a key yet, and refusals at the door) from growing the log without bound.
// Lines are of one kind when they agree up to their first digit or bracket, after the
// connection number: "#12 connected from 127.0.0.2:40000" and "#13 connected from 10.0.0.9:1"
// are one kind. Of a kind that was quiet the first kBurst lines of a second are written as they
// come; the rest are counted, and once a second one line stands for them: the last of them,
// followed by "... N more like it". While the kind keeps coming, that line is all it writes. At
// most kMaxKinds kinds are told apart; the rest count as one. Holds
// references to the log and the clock, which outlive it. Not thread-safe: used from the
// server's one I/O thread.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>

#include "server/net/Log.h"
#include "server/store/Clock.h"

namespace authsrv {

class RepeatLimiter {
 public:
  enum { kBurst = 10, kMaxKinds = 64, kWindowMs = 1000 };

  RepeatLimiter(Log& log, Clock& clock) : m_log(log), m_clock(clock) {}

  // Writes the line (after the local time, as Log::Line), or counts it.
  void Line(const std::string& text);
  // Writes a line for each kind whose second has ended with lines held back; forgets the
  // kinds that had none. Called once a second, so that no count waits longer than that.
  void Flush();

 private:
  struct Kind {
    uint64_t nWindowEndMs = 0;
    uint32_t nWritten = 0;  // in this window
    uint64_t nHeld = 0;
    std::string strLast;  // of those held
  };

  static std::string KindOf(const std::string& text);
  // Writes what the window held and starts the next one; false when it held nothing.
  bool EndWindow(Kind& k, uint64_t nNow);

  Log& m_log;
  Clock& m_clock;
  std::map<std::string, Kind> m_mapKinds;
};

// "4,211": a count with its thousands set apart.
std::string WithThousands(uint64_t n);

}  // namespace authsrv
