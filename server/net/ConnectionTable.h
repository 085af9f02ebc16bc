// Every open connection of the server, counted by peer, and the order in which they give way
// when a new connection would pass a cap. A peer is an IPv4 address, or the /64 of an IPv6 one
// (the block one subscriber is handed). What gives way, oldest first: a connection that has not
// delivered a valid request; then an idle one that holds no open session (the one idle longest).
// A connection that holds an open session (a player between reply 309 and request 310) or is
// inside a request or reply never gives way: the new connection is refused instead. Does not
// own the connections: each is added when it starts and removes itself when it closes. Not
// thread-safe: used from the server's one I/O thread.
#pragma once

#include <stddef.h>

#include <list>
#include <map>
#include <string>
#include <vector>

#include <asio/ip/address.hpp>

namespace authsrv {

class Connection;

class ConnectionTable {
  struct Slot;

 public:
  using Handle = std::list<Slot>::iterator;
  enum class Standing {
    Keyless,    // no valid request yet
    Answered,   // a request answered, no session open on it
    InSession,  // its last reply opened a session
  };

  // Added as keyless and not idle.
  Handle Add(Connection* pConnection, const asio::ip::address& peer);
  void Remove(Handle h);
  // Idle: waiting between frames.
  void SetIdle(Handle h, bool bIdle);
  void SetStanding(Handle h, Standing standing);

  size_t Count() const { return m_lstSlots.size(); }
  size_t CountOf(const asio::ip::address& peer) const;
  // The connection that gives way for a new one, of all or of the peer's group; null when none may.
  Connection* ToGiveWay() const { return m_all.First(); }
  Connection* ToGiveWayOf(const asio::ip::address& peer) const;
  std::vector<Connection*> All() const;

  // The group a peer is counted in, and how the log names it ("2001:db8::/64").
  static asio::ip::address GroupOf(const asio::ip::address& peer);
  static std::string DescribeGroup(const asio::ip::address& group);

 private:
  enum class In { None, Keyless, Idle };
  // The connections that may give way, in the order they do.
  struct Order {
    std::list<Handle> keyless;  // in the order they came
    std::list<Handle> idle;     // answered and idle, in the order they went idle
    std::list<Handle>& Of(In in) { return in == In::Keyless ? keyless : idle; }
    Connection* First() const;
  };
  struct Slot {
    Connection* pConnection = nullptr;
    asio::ip::address group;
    bool bIdle = false;
    Standing standing = Standing::Keyless;
    In in = In::None;  // the list of both orders it is in
    std::list<Handle>::iterator itAll, itGroup;
  };
  struct Group {
    size_t nConnections = 0;
    Order order;
  };

  // The list a slot's idleness and standing put it in.
  static In PlaceOf(const Slot& s);
  // Moves the slot into that list of both orders (or out of them, for None).
  void File(Handle h, In want);

  std::list<Slot> m_lstSlots;
  Order m_all;
  std::map<asio::ip::address, Group> m_mapGroups;
};

}  // namespace authsrv
