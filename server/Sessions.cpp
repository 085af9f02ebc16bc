/*
 * Hands out session numbers tied to a UIN and takes each back once: the map holds what is open,
 * the queue the order of opening, and the serial kept in both tells whether a queue entry still
 * describes the map's session.
 */
#include "server/Sessions.h"

namespace authsrv {

uint16_t Sessions::Open(uint32_t dwUin) {
  while (mapOpen.size() >= kMaxSessions && !lstOrder.empty()) {
    const Opened oldest = lstOrder.front();
    lstOrder.pop_front();
    auto it = mapOpen.find(oldest.ushId);
    if (it != mapOpen.end() && it->second.nSerial == oldest.nSerial) mapOpen.erase(it);
  }
  uint16_t id = 0;
  do {
    id = ushNext++;
    // After 0xFFFE the counter goes to 1, so neither 0xFFFF nor 0 is handed out.
    if (ushNext == 0xFFFF) ushNext = 1;
  } while (mapOpen.count(id));
  mapOpen[id] = OpenSession{dwUin, ++nSerial};
  lstOrder.push_back(Opened{id, nSerial});
  // Closed sessions stay in lstOrder until they reach its front; keep it from growing.
  if (lstOrder.size() > 2 * kMaxSessions) {
    std::deque<Opened> kept;
    for (const Opened& o : lstOrder) {
      auto it = mapOpen.find(o.ushId);
      if (it != mapOpen.end() && it->second.nSerial == o.nSerial) kept.push_back(o);
    }
    lstOrder.swap(kept);
  }
  return id;
}

bool Sessions::Close(uint16_t ushId, uint32_t dwUin) {
  auto it = mapOpen.find(ushId);
  if (it == mapOpen.end() || it->second.dwUin != dwUin) return false;
  mapOpen.erase(it);
  return true;
}

}  // namespace authsrv
