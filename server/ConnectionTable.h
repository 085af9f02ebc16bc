// Every open connection of the server, counted by peer address, with the idle ones (waiting
// between frames) in the order they went idle, so that the oldest idle one can make room for a
// new connection. Does not own the connections: each is added when it starts and removes itself
// when it closes. Not thread-safe: used from the server's one I/O thread.
#pragma once

#include <stddef.h>

#include <list>
#include <map>
#include <vector>

#include <asio/ip/address.hpp>

namespace authsrv {

class Connection;

class ConnectionTable {
  struct Slot;

 public:
  using Handle = std::list<Slot>::iterator;

  // Added as not idle.
  Handle Add(Connection* pConnection, const asio::ip::address& peer);
  void Remove(Handle h);
  // An idle connection goes to the back of the idle order; a busy one leaves it.
  void SetIdle(Handle h, bool bIdle);

  size_t Count() const { return lstSlots.size(); }
  size_t CountOf(const asio::ip::address& peer) const;
  // Null when none is idle.
  Connection* OldestIdle() const;
  Connection* OldestIdleOf(const asio::ip::address& peer) const;
  std::vector<Connection*> All() const;

 private:
  struct Slot {
    Connection* pConnection = nullptr;
    asio::ip::address peer;
    bool bIdle = false;
    std::list<Handle>::iterator itIdle, itPeerIdle;
  };
  struct Peer {
    size_t nConnections = 0;
    std::list<Handle> lstIdle;  // oldest first
  };

  std::list<Slot> lstSlots;
  std::list<Handle> lstIdle;  // oldest first
  std::map<asio::ip::address, Peer> mapPeers;
};

}  // namespace authsrv
