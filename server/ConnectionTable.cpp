/*
 * Keeps the list of slots, the global idle order and the counts and idle order of each peer in
 * step. Handles are list iterators, which stay valid while other entries come and go, so removing
 * or moving a connection needs no search through the lists.
 */
#include "server/ConnectionTable.h"

namespace authsrv {

ConnectionTable::Handle ConnectionTable::Add(Connection* pConnection, const asio::ip::address& peer) {
  ++mapPeers[peer].nConnections;
  Slot slot;
  slot.pConnection = pConnection;
  slot.peer = peer;
  lstSlots.push_back(slot);
  return std::prev(lstSlots.end());
}

void ConnectionTable::Remove(Handle h) {
  // Must come first: it takes the handle out of both idle lists while the slot and its peer entry
  // still exist.
  SetIdle(h, false);
  auto peer = mapPeers.find(h->peer);
  if (--peer->second.nConnections == 0) mapPeers.erase(peer);
  lstSlots.erase(h);
}

void ConnectionTable::SetIdle(Handle h, bool bIdle) {
  Peer& peer = mapPeers[h->peer];
  // Unlinked even when it is to stay idle, so that marking it again moves it to the back.
  if (h->bIdle) {
    lstIdle.erase(h->itIdle);
    peer.lstIdle.erase(h->itPeerIdle);
  }
  h->bIdle = bIdle;
  if (bIdle) {
    h->itIdle = lstIdle.insert(lstIdle.end(), h);
    h->itPeerIdle = peer.lstIdle.insert(peer.lstIdle.end(), h);
  }
}

size_t ConnectionTable::CountOf(const asio::ip::address& peer) const {
  auto it = mapPeers.find(peer);
  return it == mapPeers.end() ? 0 : it->second.nConnections;
}

Connection* ConnectionTable::OldestIdle() const {
  return lstIdle.empty() ? nullptr : lstIdle.front()->pConnection;
}

Connection* ConnectionTable::OldestIdleOf(const asio::ip::address& peer) const {
  auto it = mapPeers.find(peer);
  return it == mapPeers.end() || it->second.lstIdle.empty() ? nullptr
                                                            : it->second.lstIdle.front()->pConnection;
}

std::vector<Connection*> ConnectionTable::All() const {
  std::vector<Connection*> all;
  all.reserve(lstSlots.size());
  for (const Slot& s : lstSlots) all.push_back(s.pConnection);
  return all;
}

}  // namespace authsrv
