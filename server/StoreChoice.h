// The stores of this build and what their options lead to. Every build has the in-process
// store; the Linux build also the Redis store that several instances share, through hiredis
// (StoreChoiceRedis.cpp). The Windows build (StoreChoiceMemory.cpp) has the in-process store
// alone and takes every option of the other as bad usage, saying so.
#pragma once

#include <memory>
#include <string>

#include <asio/io_context.hpp>

#include "server/Options.h"
#include "server/store/Clock.h"
#include "server/store/Delayer.h"
#include "server/store/Store.h"

namespace authsrv {

// The usage lines of the store's options.
extern const char kStoreUsage[];

// One of the store's options (--store, --store-key, --store-password-file, --make-store-key,
// --store-timeout) with its value, into o; false with a message on bad usage.
bool ParseStoreOption(const std::string& strName, const std::string& strValue, ServerOptions& o,
                      std::string& error);

// What the store's options ask before the server starts, given the command line: a password in
// it is overwritten, so that the process list shows it no longer (with a warning), and
// --make-store-key makes its key. kGoOn, or the exit code to stop with.
enum { kGoOn = -1 };
int PrepareStore(int argc, char** argv, const ServerOptions& o);

// The store the options name, ready for requests on the I/O context (which it runs until then,
// before the server does); null with a message when it cannot be used. The store times its
// operations out with the delayer.
std::unique_ptr<Store> OpenStore(ServerOptions& o, asio::io_context& io, Delayer& delayer, Clock& clock,
                                 std::string& error);

// What the log says of the store: "memory" or the URL without its password.
std::string DescribeStore(const ServerOptions& o);

}  // namespace authsrv
