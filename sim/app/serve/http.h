// serve's HTTP side: the routes (the web folder's files, the stream, the state, the inputs), the
// checks every request passes, and binding the server to its address.
#pragma once

#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sim/app/serve/gate.h"
#include "sim/app/serve/hub.h"
#include "sim/core/error.h"

namespace vek2sim {

/// The server's worker threads: the streams, and the requests of the page and its inputs beside
/// them (each request once it has come in whole).
constexpr int SERVER_THREADS = 12;

/// "127.0.0.1:8765", "[::1]:8765": an address and port as a URL writes them.
std::string host_port(const std::string& address, int port);

/// Whether `address` is a numeric IPv4 or IPv6 address.
bool is_numeric_address(const std::string& address);

/// Whether `address` is a loopback address (127.0.0.0/8, ::1, or IPv4 loopback seen as IPv6).
bool is_loopback(const std::string& address);

/// Who may use the server: the access key every request must carry, if any, and the names
/// beside its own address that a request's Host may give.
struct Access {
    std::string key;                 ///< empty: no key is asked for
    int port = 0;                    ///< the port listened on; it names the key's cookie
    std::vector<std::string> names;  ///< host names of this machine, compared ignoring case
};

/// The name of the cookie that carries the key of the server on `port`: one per port, since a
/// browser sends a host's cookies to all of its ports.
std::string key_cookie(int port);

/// Sets up `server`: its routes, which hand inputs to `hub` and read its snapshots, and serve
/// the files of `web` (a canonical path), and the checks every request passes first (`access`).
void set_up_server(GatedServer& server, const std::shared_ptr<Hub>& hub,
                   const std::filesystem::path& web, const Access& access);

/// Binds the server to the address and port (0: any free one, then set in `port`); false with
/// the one message to print in `error`.
bool bind_server(httplib::Server& server, const std::string& address, int& port, Error& error);

}  // namespace vek2sim
