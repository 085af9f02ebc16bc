#include "server/net/ConnectionTable.h"

#include <algorithm>

namespace authsrv {

Connection* ConnectionTable::Order::First() const {
  if (!keyless.empty()) return keyless.front()->pConnection;
  return idle.empty() ? nullptr : idle.front()->pConnection;
}

asio::ip::address ConnectionTable::GroupOf(const asio::ip::address& peer) {
  if (!peer.is_v6()) return peer;
  const asio::ip::address_v6 v6 = peer.to_v6();
  if (v6.is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, v6);
  asio::ip::address_v6::bytes_type bytes = v6.to_bytes();
  std::fill(bytes.begin() + 8, bytes.end(), 0);
  return asio::ip::address_v6(bytes);
}

std::string ConnectionTable::DescribeGroup(const asio::ip::address& group) {
  return group.is_v6() ? group.to_string() + "/64" : group.to_string();
}

ConnectionTable::Handle ConnectionTable::Add(Connection* pConnection, const asio::ip::address& peer) {
  Slot slot;
  slot.pConnection = pConnection;
  slot.group = GroupOf(peer);
  ++m_mapGroups[slot.group].nConnections;
  const Handle h = m_lstSlots.insert(m_lstSlots.end(), slot);
  File(h, PlaceOf(*h));
  return h;
}

void ConnectionTable::Remove(Handle h) {
  File(h, In::None);
  auto group = m_mapGroups.find(h->group);
  if (--group->second.nConnections == 0) m_mapGroups.erase(group);
  m_lstSlots.erase(h);
}

void ConnectionTable::SetIdle(Handle h, bool bIdle) {
  h->bIdle = bIdle;
  File(h, PlaceOf(*h));
}

void ConnectionTable::SetStanding(Handle h, Standing standing) {
  h->standing = standing;
  File(h, PlaceOf(*h));
}

ConnectionTable::In ConnectionTable::PlaceOf(const Slot& s) {
  if (s.standing == Standing::Keyless) return In::Keyless;
  return s.bIdle && s.standing == Standing::Answered ? In::Idle : In::None;
}

void ConnectionTable::File(Handle h, In want) {
  if (want == h->in) return;  // a keyless one keeps its place; so does one idle already
  Order& group = m_mapGroups[h->group].order;
  if (h->in != In::None) {
    m_all.Of(h->in).erase(h->itAll);
    group.Of(h->in).erase(h->itGroup);
  }
  h->in = want;
  if (want == In::None) return;
  h->itAll = m_all.Of(want).insert(m_all.Of(want).end(), h);
  h->itGroup = group.Of(want).insert(group.Of(want).end(), h);
}

size_t ConnectionTable::CountOf(const asio::ip::address& peer) const {
  auto it = m_mapGroups.find(GroupOf(peer));
  return it == m_mapGroups.end() ? 0 : it->second.nConnections;
}

Connection* ConnectionTable::ToGiveWayOf(const asio::ip::address& peer) const {
  auto it = m_mapGroups.find(GroupOf(peer));
  return it == m_mapGroups.end() ? nullptr : it->second.order.First();
}

std::vector<Connection*> ConnectionTable::All() const {
  std::vector<Connection*> lst;
  lst.reserve(m_lstSlots.size());
  for (const Slot& s : m_lstSlots) lst.push_back(s.pConnection);
  return lst;
}

}  // namespace authsrv
