// Takes one connection off the backlog of a listening socket that does not block, as a socket
// that does not block either and is registered with the I/O context for reading: AcceptPosix.cpp
// (Linux: accept4 sets the flag, so no further call is made for it), AcceptWindows.cpp.
#pragma once

#include <system_error>

#include <asio/ip/tcp.hpp>

namespace authsrv {

// ec as of the accept: would_block when the backlog is empty.
void AcceptOne(asio::ip::tcp::acceptor& acceptor, asio::ip::tcp::socket& socket,
               asio::ip::tcp::endpoint& remote, std::error_code& ec);

}  // namespace authsrv
