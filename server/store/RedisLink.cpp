#include "server/store/RedisLink.h"

#include <hiredis/async.h>

#include "server/store/RedisAsio.h"

namespace authsrv {

struct RedisLink::State {
  redisAsyncContext* pContext = nullptr;  // null once hiredis has freed it
  bool bClosed = false;                   // the link was destroyed: nothing is told any more
  Lost lost;
};

namespace {

// What a command's callback holds until hiredis calls it, exactly once.
struct Due {
  std::shared_ptr<RedisLink::State> state;
  RedisLink::Reply reply;
};

}  // namespace

std::unique_ptr<RedisLink> RedisLink::Open(asio::io_context& io, const std::string& strHost, uint16_t ushPort,
                                           std::string& error) {
  redisAsyncContext* c = redisAsyncConnect(strHost.c_str(), ushPort);
  if (!c || c->err) {
    error = c ? std::string(c->errstr) : std::string("out of memory");
    if (c) redisAsyncFree(c);
    return nullptr;
  }
  auto state = std::make_shared<State>();
  state->pContext = c;
  // The context's free comes after every callback still due; the state outlives it here.
  AttachToAsio(c, io, [state, c] {
    state->pContext = nullptr;
    if (state->bClosed) return;
    const std::string why = c->errstr[0] ? std::string(c->errstr) : std::string("connection closed");
    const Lost lost = std::move(state->lost);
    if (lost) lost(why);
  });
  return std::unique_ptr<RedisLink>(new RedisLink(std::move(state)));
}

RedisLink::~RedisLink() {
  m_pState->bClosed = true;
  // Inside one of its callbacks hiredis frees it when the callback returns.
  if (m_pState->pContext) redisAsyncFree(m_pState->pContext);
}

void RedisLink::OnLost(Lost lost) { m_pState->lost = std::move(lost); }

bool RedisLink::Command(const std::vector<std::string>& args, Reply reply) {
  if (!m_pState->pContext) return false;
  std::vector<const char*> argv;
  std::vector<size_t> lengths;
  argv.reserve(args.size());
  lengths.reserve(args.size());
  for (const std::string& a : args) {
    argv.push_back(a.data());
    lengths.push_back(a.size());
  }
  auto* pDue = new Due{m_pState, std::move(reply)};
  const auto call = [](redisAsyncContext* c, void* pReply, void* p) {
    const std::unique_ptr<Due> due(static_cast<Due*>(p));
    if (due->state->bClosed) return;
    const auto* r = static_cast<const redisReply*>(pReply);
    due->reply(r, r              ? std::string()
                  : c->errstr[0] ? std::string(c->errstr)
                                 : std::string("connection closed"));
  };
  if (redisAsyncCommandArgv(m_pState->pContext, call, pDue, int(argv.size()), argv.data(), lengths.data()) ==
      REDIS_OK)
    return true;
  delete pDue;
  return false;
}

}  // namespace authsrv
