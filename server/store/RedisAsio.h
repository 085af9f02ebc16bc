// hiredis's asynchronous connection driven by an asio I/O context: the hooks hiredis calls when
// it wants to read or write its socket wait for it with asio and hand the event back to hiredis.
// A write waits until the socket takes bytes, which the loop learns at its next poll, after the
// handlers of the current turn: every command issued in one turn leaves in that one write.
#pragma once

#include <functional>

#include <asio/io_context.hpp>

struct redisAsyncContext;

namespace authsrv {

// Attaches the context to the I/O context; gone is called once, when hiredis frees the context
// (by itself, after an error, or when asked), after the callbacks still due have run. False
// when the context has an event library already.
bool AttachToAsio(redisAsyncContext* pContext, asio::io_context& io, std::function<void()> gone);

}  // namespace authsrv
