#include "server/store/RedisAsio.h"

#include <memory>

#include <hiredis/async.h>
#include <asio/posix/stream_descriptor.hpp>

namespace authsrv {
namespace {

// The socket of one context as asio sees it. The context holds one reference until it is
// freed; each wait holds another, so a wait that completes after the context has gone finds
// it gone and does nothing.
struct Watch : std::enable_shared_from_this<Watch> {
  Watch(asio::io_context& io, redisAsyncContext* pContext, std::function<void()> gone)
      : socket(io, pContext->c.fd), pContext(pContext), gone(std::move(gone)) {}

  asio::posix::stream_descriptor socket;  // hiredis's descriptor: hiredis closes it, never asio
  redisAsyncContext* pContext;            // null once freed
  std::function<void()> gone;
  std::shared_ptr<Watch> self;  // the context's reference
  bool bWantRead = false, bReading = false;
  bool bWantWrite = false, bWriting = false;
};

void Await(Watch& w, asio::posix::stream_descriptor::wait_type type, bool Watch::*pWaiting) {
  if (w.*pWaiting) return;
  w.*pWaiting = true;
  const bool bRead = type == asio::posix::stream_descriptor::wait_read;
  w.socket.async_wait(type, [keep = w.shared_from_this(), pWaiting, bRead](const std::error_code& ec) {
    Watch& w = *keep;
    w.*pWaiting = false;
    if (!w.pContext || ec == asio::error::operation_aborted) return;
    // An error on the socket is hiredis's to find, by reading or writing.
    if (bRead ? w.bWantRead : w.bWantWrite) {
      if (bRead) redisAsyncHandleRead(w.pContext);
      else redisAsyncHandleWrite(w.pContext);
    }
  });
}

void AddRead(void* p) {
  Watch& w = *static_cast<Watch*>(p);
  w.bWantRead = true;
  Await(w, asio::posix::stream_descriptor::wait_read, &Watch::bReading);
}

void DelRead(void* p) { static_cast<Watch*>(p)->bWantRead = false; }

void AddWrite(void* p) {
  Watch& w = *static_cast<Watch*>(p);
  w.bWantWrite = true;
  Await(w, asio::posix::stream_descriptor::wait_write, &Watch::bWriting);
}

void DelWrite(void* p) { static_cast<Watch*>(p)->bWantWrite = false; }

void Cleanup(void* p) {
  Watch& w = *static_cast<Watch*>(p);
  const std::shared_ptr<Watch> keep = std::move(w.self);
  w.pContext = nullptr;
  w.socket.release();  // ends the waits; the descriptor stays hiredis's to close
  if (w.gone) w.gone();
}

}  // namespace

bool AttachToAsio(redisAsyncContext* pContext, asio::io_context& io, std::function<void()> gone) {
  if (pContext->ev.data) return false;
  auto w = std::make_shared<Watch>(io, pContext, std::move(gone));
  w->self = w;
  pContext->ev.data = w.get();
  pContext->ev.addRead = AddRead;
  pContext->ev.delRead = DelRead;
  pContext->ev.addWrite = AddWrite;
  pContext->ev.delWrite = DelWrite;
  pContext->ev.cleanup = Cleanup;
  return true;
}

}  // namespace authsrv
