/*
 * Finds a Redis node, checks that it is fit for use and hands over a link with the scripts loaded.
 * With sentinels, AskSentinel tries them one after another until one names the primary, which goes
 * to Reach; otherwise the first listed node goes there directly. Reach issues its commands without
 * waiting in between and relies on Redis answering in order. m_bOver marks the attempt as ended,
 * so m_done hears one outcome, from Fail or from the last script's reply.
 */
#include "server/store/RedisDialer.h"

#include <hiredis/hiredis.h>

#include <algorithm>

namespace authsrv {
namespace {

bool IsError(const redisReply* r) { return r->type == REDIS_REPLY_ERROR; }
std::string Text(const redisReply* r) { return r->str ? std::string(r->str, r->len) : std::string(); }

// The value of one "name:value" line of INFO's text, or "".
std::string InfoField(const std::string& info, const std::string& name) {
  // The colon belongs to the prefix, so a search for maxmemory does not stop at the
  // maxmemory_policy line.
  const std::string prefix = name + ":";
  for (size_t at = 0; at < info.size();) {
    // A last line without a newline makes find return npos; the minimum cuts that to the text's
    // end, and the next start lies past it, ending the loop.
    const size_t end = std::min(info.find('\n', at), info.size());
    std::string line = info.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, prefix.size(), prefix) == 0) return line.substr(prefix.size());
    at = end + 1;
  }
  return std::string();
}

}  // namespace

void RedisDialer::Start() {
  if (m_target.ViaSentinels()) AskSentinel(0);
  else Reach(m_target.lstNodes.front());
}

void RedisDialer::Fail(const std::string& error) {
  if (m_bOver) return;
  // Set before the links are dropped and m_done is called, so a callback that fails in the
  // meantime returns at the top.
  m_bOver = true;
  m_pSentinel.reset();
  m_ready.link.reset();
  m_done(nullptr, error);
}

// Does not wait for the answer: the caller issues its next commands right behind AUTH, and a
// refusal is reported before their replies. The user name is sent only when one is set.
void RedisDialer::LogIn(RedisLink& link, std::function<void(const std::string& why)> refused) {
  if (m_target.strPassword.empty()) return;
  std::vector<std::string> auth = {"AUTH"};
  if (!m_target.strUser.empty()) auth.push_back(m_target.strUser);
  auth.push_back(m_target.strPassword);
  const std::string who =
      m_target.strUser.empty() ? std::string("with the password") : "of user " + m_target.strUser;
  link.Command(auth, [who, refused = std::move(refused)](const redisReply* r, const std::string&) {
    // No reply: the connection failed, not the login, as the next command's callback says.
    if (r && IsError(r)) refused("the login " + who + " was refused (Redis: " + Text(r) + ")");
  });
}

// Tries the sentinel at nAt; each failure adds its reason to m_strSentinelErrors and moves on by
// one, so with three nodes the call with nAt 3 reports all the reasons.
void RedisDialer::AskSentinel(size_t nAt) {
  const std::vector<RedisNode>& nodes = m_target.lstNodes;
  if (nAt == nodes.size()) {
    Fail("no sentinel of " + m_target.HostPort() + " names the primary " + m_target.strPrimaryName + " (" +
         m_strSentinelErrors + ")");
    return;
  }
  const RedisNode& node = nodes[nAt];
  // Why this sentinel gave no primary; the next is asked.
  const auto next = [this, nAt, node](const std::string& why) {
    m_strSentinelErrors += (m_strSentinelErrors.empty() ? "" : "; ") + node.HostPort() + ": " + why;
    m_pSentinel.reset();
    AskSentinel(nAt + 1);
  };
  std::string error;
  m_pSentinel = RedisLink::Open(m_io, node.strHost, node.ushPort, error);
  if (!m_pSentinel) return next(error);
  // Cleared so that an earlier sentinel's refusal is not blamed on this one. A refused login is
  // only noted here; the reply to the query below decides whether to move on, so next runs once
  // per sentinel.
  m_strLoginError.clear();
  LogIn(*m_pSentinel, [this](const std::string& why) { m_strLoginError = why; });
  m_pSentinel->Command(
      {"SENTINEL", "get-master-addr-by-name", m_target.strPrimaryName},
      [this, next](const redisReply* r, const std::string& error) {
        if (!r) return next(error);
        if (IsError(r)) return next(m_strLoginError.empty() ? "Redis: " + Text(r) : m_strLoginError);
        uint64_t nPort = 0;
        if (r->type != REDIS_REPLY_ARRAY || r->elements != 2 || !r->element[0]->str || !r->element[1]->str)
          return next("it knows no primary " + m_target.strPrimaryName);
        RedisNode primary;
        primary.strHost = Text(r->element[0]);
        nPort = strtoull(Text(r->element[1]).c_str(), nullptr, 10);
        // Text that is no number parses as 0 and is caught here too. The upper bound must come
        // before the cast: 70000 would otherwise become port 4464.
        if (primary.strHost.empty() || nPort == 0 || nPort > 65535)
          return next("it names no address for " + m_target.strPrimaryName);
        primary.ushPort = uint16_t(nPort);
        m_pSentinel.reset();
        Reach(primary);
      });
}

void RedisDialer::Reach(const RedisNode& node) {
  const std::string where = Where(node);
  std::string error;
  m_ready.node = node;
  m_ready.link = RedisLink::Open(m_io, node.strHost, node.ushPort, error);
  if (!m_ready.link) return Fail(where + ": " + error);
  RedisLink& link = *m_ready.link;
  // The first failure ends the attempt, and with the link the replies still due.
  const auto failed = [this, where](const redisReply* r, const std::string& error) {
    if (!r) Fail(where + ": " + error);
    else if (IsError(r)) Fail(where + ": Redis: " + Text(r));
    return !r || IsError(r);
  };
  LogIn(link, [this, where](const std::string& why) { Fail(where + ": " + why); });
  // A sentinel can still name a node that has since lost its role in a failover, so the node
  // itself is asked. A node configured directly is not checked.
  if (m_target.ViaSentinels())
    link.Command({"ROLE"}, [this, where, failed](const redisReply* r, const std::string& error) {
      if (failed(r, error)) return;
      const std::string role = r->type == REDIS_REPLY_ARRAY && r->elements > 0 ? Text(r->element[0]) : "";
      if (role != "master")
        Fail(where + ": not the primary (its role is " + (role.empty() ? "unknown" : role) + ")");
    });
  link.Command({"INFO", "memory"}, [this, where, failed](const redisReply* r, const std::string& error) {
    if (failed(r, error)) return;
    const std::string policy = InfoField(Text(r), "maxmemory_policy");
    // A policy that is not reported fails the attempt as well, since InfoField then gives an empty
    // string.
    if (policy != "noeviction")
      Fail(where + ": maxmemory-policy is " + (policy.empty() ? std::string("not reported") : policy) +
           ": under memory pressure Redis would drop failure budgets and request counts; set it to "
           "noeviction");
  });
  // The scripts by their digests from now on; a Redis that loses them gets them again whole.
  m_ready.lstShas.assign(m_lstScripts.size(), std::string());
  for (size_t i = 0; i < m_lstScripts.size(); ++i)
    link.Command({"SCRIPT", "LOAD", m_lstScripts[i]},
                 [this, i, failed](const redisReply* r, const std::string& error) {
                   if (failed(r, error)) return;
                   m_ready.lstShas[i] = Text(r);
                   // Replies come in order, so the last script's reply means that the login, the
                   // checks and the other scripts have been answered; had one of them failed,
                   // m_bOver would be set. With three scripts, only i = 2 gets past this line.
                   if (i + 1 < m_lstScripts.size() || m_bOver) return;
                   m_bOver = true;
                   m_done(&m_ready, std::string());
                 });
}

}  // namespace authsrv
