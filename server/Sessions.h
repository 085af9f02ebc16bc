// Verifications under way: reply 309 hands out a session number (as its source ID) that
// request 310 must bring back, so answers count only for an operation the server asked about.
// A session is used once. The table keeps the most recent kMaxSessions; older ones lapse.
// Not thread-safe: used from the server's one I/O thread.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <map>

namespace authsrv {

class Sessions {
 public:
  enum { kMaxSessions = 4096 };

  // A new session for the UIN: a number other than 0 and 0xFFFF.
  uint16_t Open(uint32_t dwUin);
  // True (and the session ends) when the number is open for this UIN.
  bool Close(uint16_t ushId, uint32_t dwUin);
  size_t Size() const { return mapOpen.size(); }

 private:
  struct OpenSession {
    uint32_t dwUin;
    uint64_t nSerial;  // tells a reused number from its earlier use
  };
  struct Opened {
    uint16_t ushId;
    uint64_t nSerial;
  };
  std::map<uint16_t, OpenSession> mapOpen;
  std::deque<Opened> lstOrder;  // oldest first; may hold sessions already closed
  uint16_t ushNext = 1;
  uint64_t nSerial = 0;
};

}  // namespace authsrv
