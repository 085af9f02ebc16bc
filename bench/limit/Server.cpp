/*
 * Serves all connections from one epoll loop. Bytes read are cut into frames, each frame is opened
 * and checked, and what passes goes to the shared state, which reports back through OnDecided,
 * either inside Decide or on a later turn. Decisions are matched to requests purely by order,
 * through the queue m_pending. The reply is a prepared packet of the account, patched, sealed and
 * written. SetState must come before Run, which uses the state without a check.
 */
#include "bench/limit/Server.h"

#include <errno.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <gcrypt.h>

#include "server/codec/Request.h"
#include "server/exchange/Exchange.h"

namespace bench::limit {

enum : size_t {
  kFirstBuffer = 512,  // a request of the sample accounts fits; a longer one grows it
  kSmallestFrame = authsrv::kFrameHeadBytes + 1 + kGcmOverhead,
  kAcceptsPerTurn = 256,
  kEvents = 512,
};

// Owned by its slot in m_byFd, while epoll holds a bare pointer to it. The first nIn bytes of in
// are unread input and start at a frame's length prefix; out from nOut on is still to be sent.
struct Server::Connection {
  Socket socket;
  // Tells this connection from a later one that got the same descriptor number.
  uint64_t nGeneration = 0;
  std::vector<uint8_t> in = std::vector<uint8_t>(kFirstBuffer);
  size_t nIn = 0;
  bool bDeciding = false;  // one request at a time, as a client sends them
  bool bTaking = false;    // inside TakeRequests
  bool bClosed = false;
  std::vector<uint8_t> out;  // what the socket did not take at once
  size_t nOut = 0;
};

// m_reply has room for the longest reply, so Answer copies any packet without a check. m_nRandom
// starts at the end of the pool, which makes the first RandomId fill it.
Server::Server(Socket listener, Accounts& accounts, const Lifetimes& lifetimes)
    : m_listener(std::move(listener)),
      m_accounts(accounts),
      m_lifetimes(lifetimes),
      m_reply(accounts.LongestReply()),
      m_nRandom(sizeof m_random) {}

Server::~Server() = default;

bool Server::Run(volatile const sig_atomic_t* pStop, std::string& error) {
  if (!m_poll.Valid() || !SetNonBlocking(m_listener) ||
      !m_poll.Control(EPOLL_CTL_ADD, m_listener.Fd(), EPOLLIN, nullptr) ||
      (m_state->Fd() >= 0 && !m_poll.Control(EPOLL_CTL_ADD, m_state->Fd(), EPOLLIN, m_state.get()))) {
    error = std::string("cannot wait for events: ") + strerror(errno);
    return false;
  }
  epoll_event events[kEvents];
  while (!*pStop) {
    // Waits a second at most, so a signal that lands just before the wait is still noticed.
    const int nReady = m_poll.Wait(events, kEvents, 1000);
    if (nReady < 0 && errno != EINTR) {
      error = std::string("epoll_wait: ") + strerror(errno);
      return false;
    }
    // One clock reading serves every timestamp check and reply of the turn.
    m_dwNow = uint32_t(time(nullptr));
    for (int i = 0; i < nReady; ++i) {
      // Null stands for the listener, the state's own address for its descriptor, anything else
      // for a Connection.
      void* pWhat = events[i].data.ptr;
      if (!pWhat) {
        AcceptAll();
      } else if (pWhat == m_state.get()) {
        if (!m_state->OnReadable()) {
          error = "the shared state cannot be reached";
          return false;
        }
      } else {
        auto& c = *static_cast<Connection*>(pWhat);
        // An earlier event of this batch may have closed the connection; m_closed keeps the object
        // alive until the turn ends, so the flag can still be read.
        if (!c.bClosed && (events[i].events & EPOLLOUT)) OnWritable(c);
        // Errors and hang-ups come this way too: the read reports them.
        if (!c.bClosed && (events[i].events & ~EPOLLOUT)) OnReadable(c);
      }
    }
    if (!m_state->Flush()) {
      error = "the shared state cannot be reached";
      return false;
    }
    m_closed.clear();
  }
  return true;
}

void Server::AcceptAll() {
  for (size_t i = 0; i < kAcceptsPerTurn; ++i) {
    Socket s(accept4(m_listener.Fd(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!s.Valid()) return;  // none waiting, or out of descriptors: the next turn tries again
    const int fd = s.Fd();
    if (size_t(fd) >= m_byFd.size()) m_byFd.resize(size_t(fd) + 1);
    auto c = std::make_unique<Connection>();
    c->socket = std::move(s);
    c->nGeneration = ++m_nGeneration;
    // If the add fails, the slot stays empty and the new connection is dropped here.
    if (m_poll.Control(EPOLL_CTL_ADD, fd, EPOLLIN, c.get())) m_byFd[size_t(fd)] = std::move(c);
  }
}

void Server::CloseConnection(Connection& c, bool bBad) {
  m_nBad += bBad;
  c.bClosed = true;
  const int fd = c.socket.Fd();
  // Moved, not destroyed, because callers up the stack still hold c. The empty slot makes
  // OnDecided discard a decision still on its way.
  m_closed.push_back(std::move(m_byFd[size_t(fd)]));
  c.socket = Socket();  // leaves the epoll set
}

void Server::OnReadable(Connection& c) {
  // A read into no room would return 0 and pass for the client's end of stream.
  if (c.nIn == c.in.size()) return CloseConnection(c, true);  // more than one request while one is decided
  const ssize_t n = read(c.socket.Fd(), c.in.data() + c.nIn, c.in.size() - c.nIn);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n <= 0) return CloseConnection(c, false);
  c.nIn += size_t(n);
  TakeRequests(c);
}

// One read may bring several frames, so this loops until a frame is incomplete or a decision is
// outstanding. OnDecided resumes it in the second case; bTaking stops it from recursing when the
// decision comes inside Decide.
void Server::TakeRequests(Connection& c) {
  c.bTaking = true;
  while (!c.bClosed && !c.bDeciding && c.nIn >= 2) {
    // Big-endian, and the length counts its own two bytes: 01 2C is a frame of 300 bytes.
    const size_t nFrame = size_t(c.in[0]) << 8 | c.in[1];
    if (nFrame < kSmallestFrame) return CloseConnection(c, true);
    if (nFrame > c.in.size()) c.in.resize(nFrame);  // the frame's length, announced, at most 64 KiB
    if (c.nIn < nFrame) break;
    Take(c, nFrame);
  }
  c.bTaking = false;
}

void Server::Take(Connection& c, size_t nFrame) {
  Request r;
  const Opened opened = OpenRequest(c.in.data(), nFrame, m_accounts, r);
  // The request keeps no pointer into the buffer, so the frame can be overwritten by what follows
  // it.
  memmove(c.in.data(), c.in.data() + nFrame, c.nIn - nFrame);
  c.nIn -= nFrame;
  if (opened != Opened::kOk) return CloseConnection(c, true);
  const bool bAnswer = r.ushCommand == authsrv::kCmdAnswer;
  // What needs no state: the game signature, the timestamp (no older than the nonce memory,
  // and no further ahead: a request played again after its nonce lapsed is refused) and a 310
  // that names no session of a server.
  const uint32_t nMemoryS = m_lifetimes.nNonceMemoryMs / 1000;
  if (!r.bSignatureAccepted) return Answer(c, r, bAnswer ? kRefused311 : kRefused309, 0);
  // Widened to 64 bits so that neither sum wraps. With a memory of 600 s and a clock of 1000000,
  // timestamps 999400 to 1000600 pass.
  if (r.dwTimestamp + uint64_t(nMemoryS) < m_dwNow || r.dwTimestamp > uint64_t(m_dwNow) + nMemoryS)
    return Answer(c, r, bAnswer ? kReplayed311 : kReplayed309, 0);
  if (bAnswer && r.ushDestinationId != authsrv::kServerId) return Answer(c, r, kRefused311, 0);
  Ask ask;
  ask.dwUin = r.pAccount->account.dwUin;
  ask.nonce = r.nonce;
  ask.bAnswer = bAnswer;
  if (bAnswer) {
    ask.ushIds[0] = r.ushSourceId;
    ask.bRight = r.answers == Answers::kRight;
  } else {
    // Two candidates, so that one already open does not by itself refuse the request.
    ask.ushIds[0] = RandomId();
    ask.ushIds[1] = RandomId();
  }
  // The flag and the queue entry must be in place before Decide, which may call OnDecided before
  // it returns.
  c.bDeciding = true;
  m_pending.push_back(Pending{c.socket.Fd(), c.nGeneration, r});
  m_state->Decide(ask);
}

void Server::OnDecided(int32_t nDecided) {
  // The entry is taken off even when its connection is gone, or later decisions would go to the
  // wrong requests.
  const Pending p = m_pending.front();
  m_pending.pop_front();
  Connection* pConnection = size_t(p.fd) < m_byFd.size() ? m_byFd[size_t(p.fd)].get() : nullptr;
  if (!pConnection || pConnection->nGeneration != p.nGeneration) return;  // closed meanwhile
  Connection& c = *pConnection;
  c.bDeciding = false;
  if (nDecided == kDecidedFailed) return CloseConnection(c, true);
  if (p.request.ushCommand == authsrv::kCmdVerify) {
    // For a 308 the decision is the session's ID, and 0 means that none was opened.
    Answer(c, p.request, nDecided > 0 ? kQuestions : kRefused309, uint16_t(nDecided));
  } else {
    const Reply reply = nDecided == kDecidedVerified ? kVerified
                        : nDecided == kDecidedLocked ? kLocked
                                                     : kRefused311;
    Answer(c, p.request, reply, 0);
  }
  // Bytes buffered during the decision raise no new event, so they are taken up here.
  if (!c.bTaking) TakeRequests(c);
}

namespace {

void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}

}  // namespace

// Works on a copy in m_reply, since the account's prepared packet serves later requests too.
void Server::Answer(Connection& c, const Request& r, Reply reply, uint16_t ushSession) {
  const std::vector<uint8_t>& packet = r.pAccount->lstReplies[reply];
  uint8_t* p = m_reply.data();
  memcpy(p, packet.data(), packet.size());
  Put16(p + kReplyBusinessCode, r.ushBusinessCode);
  // The questions carry the new session as their source; replies to a 310 repeat its two IDs
  // unswapped.
  if (reply == kQuestions) {
    Put16(p + kReplySourceId, ushSession);
  } else if (r.ushCommand == authsrv::kCmdAnswer) {
    Put16(p + kReplySourceId, r.ushSourceId);
    Put16(p + kReplyDestinationId, r.ushDestinationId);
  }
  for (int k = 0; k < 4; ++k) p[kReplyTimestamp + size_t(k)] = uint8_t(m_dwNow >> (8 * k));  // little-endian
  // Sealed for the request it answers: its nonce is the associated data.
  if (!r.pAccount->replies.Seal(p + kReplySealed, packet.size() - kReplySealed - kGcmOverhead,
                                r.nonce.data()))
    return CloseConnection(c, true);
  ++m_nAnswered;
  Send(c, p, packet.size());
}

void Server::Send(Connection& c, const uint8_t* pData, size_t n) {
  // Writes directly only when nothing is waiting; otherwise the reply joins the queue, which keeps
  // replies in order.
  if (c.nOut == c.out.size()) {
    const ssize_t nSent = write(c.socket.Fd(), pData, n);
    if (nSent == ssize_t(n)) return;
    if (nSent < 0 && errno != EAGAIN) return CloseConnection(c, false);
    const size_t nTaken = nSent > 0 ? size_t(nSent) : 0;
    // The rest is copied because the next reply overwrites m_reply.
    c.out.assign(pData + nTaken, pData + n);
    c.nOut = 0;
    m_poll.Control(EPOLL_CTL_MOD, c.socket.Fd(), EPOLLIN | EPOLLOUT, &c);
    return;
  }
  c.out.insert(c.out.end(), pData, pData + n);
}

void Server::OnWritable(Connection& c) {
  const ssize_t nSent = write(c.socket.Fd(), c.out.data() + c.nOut, c.out.size() - c.nOut);
  if (nSent < 0 && errno == EAGAIN) return;
  if (nSent < 0) return CloseConnection(c, false);
  c.nOut += size_t(nSent);
  if (c.nOut < c.out.size()) return;
  c.out.clear();
  c.nOut = 0;
  // Without this, a writable socket with nothing to send would wake every turn.
  m_poll.Control(EPOLL_CTL_MOD, c.socket.Fd(), EPOLLIN, &c);
}

uint16_t Server::RandomId() {
  if (m_nRandom + 2 > sizeof m_random) {
    gcry_create_nonce(m_random, sizeof m_random);
    m_nRandom = 0;
  }
  const uint16_t v = uint16_t(m_random[m_nRandom] << 8 | m_random[m_nRandom + 1]);
  m_nRandom += 2;
  // Maps to 1..0xFFFE: 0 gives 1, 0xFFFD gives 0xFFFE and 0xFFFE gives 1 again. The ID must not be
  // 0, which as a decision means no session.
  return uint16_t(1 + v % 0xFFFE);
}

}  // namespace bench::limit
