// serve's HTTP side: the routes (the web folder's files, the stream, the state, the inputs), the
// checks every request passes, and binding the server to its address.
#pragma once

#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "sim/app/serve/hub.h"
#include "sim/core/error.h"

namespace vek2sim {

/// "127.0.0.1:8765", "[::1]:8765": an address and port as a URL writes them.
std::string host_port(const std::string& address, int port);

/// Whether `address` is a numeric IPv4 or IPv6 address.
bool is_numeric_address(const std::string& address);

/// Sets up `server`: its threads, its limits and its routes, which hand inputs to `hub` and read
/// its snapshots, and serve the files of `web` (a canonical path).
void set_up_server(httplib::Server& server, const std::shared_ptr<Hub>& hub,
                   const std::filesystem::path& web);

/// Binds the server to the address and port (0: any free one, then set in `port`); false with
/// the one message to print in `error`.
bool bind_server(httplib::Server& server, const std::string& address, int& port, Error& error);

}  // namespace vek2sim
