// What the server asks of its process, in each platform's terms: ProcessPosix.cpp (Linux),
// ProcessWindows.cpp (a Windows console program).
#pragma once

#include <stdint.h>

#include <system_error>

#include <asio/ip/tcp.hpp>
#include <asio/signal_set.hpp>

namespace authsrv {

// How the server is stopped, for the usage text.
extern const char kStopUsage[];

// Readies the process to serve: as many open descriptors as the system allows, and no end when
// a reader of the log goes away. Returns the descriptor limit in force, UINT64_MAX for none.
uint64_t PrepareProcess();

// Adds the signals that stop the server.
void AddStopSignals(asio::signal_set& signals);

// Before the bind: no other socket may listen on the port while the server does, and a server
// started again on Linux takes it at once, while its last connections linger in TIME_WAIT.
void ClaimPort(asio::ip::tcp::acceptor& acceptor, std::error_code& ec);

}  // namespace authsrv
