#include "sim/app/serve/http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "host/platform/platform.h"
#include "sim/app/serve/input.h"
#include "sim/core/text.h"

namespace vek2sim {

namespace {

/// The longest input message, bytes; the gate answers a longer one 413 unread.
constexpr size_t MAX_MESSAGE_BYTES = gate_limits::MAX_BODY_BYTES;
/// The largest file served, bytes.
constexpr size_t MAX_FILE_BYTES = size_t{64} << 20;

const char* content_type(const std::string& path) {
    struct Type {
        const char* extension;
        const char* type;
    };
    static const Type TYPES[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".gltf", "model/gltf+json"},
        {".glb", "model/gltf-binary"},
        {".bin", "application/octet-stream"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"},
        {".map", "application/json"},
        {".wasm", "application/wasm"},
    };
    for (const Type& t : TYPES) {
        const size_t n = std::strlen(t.extension);
        if (path.size() >= n && iequals(path.substr(path.size() - n), t.extension)) return t.type;
    }
    return "application/octet-stream";
}

/// Where a request path leads in the web folder.
enum class WebPath { FILE, MISSING, REFUSED };

// The file of the web folder `folder` (a canonical path) that a decoded request path names.
// Components that are empty (an absolute path after the first slash), "." or ".." or hidden,
// and names with a backslash or a control character, are refused; so is a file that a link
// takes outside the folder.
WebPath web_file(const std::filesystem::path& folder, const std::string& request,
                 std::string& file) {
    if (request.empty() || request[0] != '/') return WebPath::REFUSED;
    std::string rest = request.substr(1);
    if (rest.empty() || rest.back() == '/') rest += "index.html";
    std::filesystem::path path = folder;
    size_t start = 0;
    while (true) {
        const size_t end = rest.find('/', start);
        const std::string part =
            rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part[0] == '.') return WebPath::REFUSED;
        for (unsigned char ch : part)
            if (ch < 0x20 || ch == 0x7f || ch == '\\') return WebPath::REFUSED;
        path /= part;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(path, ec);
    if (ec) return WebPath::MISSING;
    const auto [left, right] =
        std::mismatch(folder.begin(), folder.end(), real.begin(), real.end());
    if (left != folder.end()) return WebPath::REFUSED;
    if (!std::filesystem::is_regular_file(real, ec)) return WebPath::MISSING;
    file = real.string();
    return WebPath::FILE;
}

void text_reply(httplib::Response& res, int status, const std::string& message) {
    res.status = status;
    // The message may quote a header, which need not be UTF-8.
    res.set_content(error_reply(status, message).body, "application/json");
}

// Whether `given` is the key, in a time that does not depend on where they first differ.
bool same_key(const std::string& given, const std::string& key) {
    unsigned char differ = given.size() == key.size() ? 0 : 1;
    for (size_t i = 0; i < key.size(); ++i)
        differ |= static_cast<unsigned char>(key[i] ^ (i < given.size() ? given[i] : 0));
    return differ == 0;
}

// Whether the request carries the key: as the `key` of its query (the address printed at
// start), in the server's cookie (which that address sets), or as a bearer token.
bool carries_key(const httplib::Request& req, const Access& access, bool& in_query) {
    in_query = req.has_param("key") && same_key(req.get_param_value("key"), access.key);
    if (in_query) return true;
    const std::string cookie = key_cookie(access.port) + "=";
    for (size_t i = 0, n = req.get_header_value_count("Cookie"); i < n; ++i) {
        const std::string line = req.get_header_value("Cookie", i);
        for (size_t at = 0; at < line.size();) {
            size_t end = line.find(';', at);
            if (end == std::string::npos) end = line.size();
            const std::string pair = trim(line.substr(at, end - at));
            if (pair.rfind(cookie, 0) == 0 && same_key(pair.substr(cookie.size()), access.key))
                return true;
            at = end + 1;
        }
    }
    const std::string bearer = "Bearer ";
    const std::string auth = req.get_header_value("Authorization");
    return auth.rfind(bearer, 0) == 0 && same_key(auth.substr(bearer.size()), access.key);
}

// The checks every request passes before it is routed: a method the server has, the server's
// own Host, no other Origin and no other site, and the key when the server has one.
bool allowed(const httplib::Request& req, httplib::Response& res, const Access& access) {
    if (req.method != "GET" && req.method != "HEAD" && req.method != "POST") {
        text_reply(res, 405, "only GET, HEAD and POST are served");
        return false;
    }
    // The Host must name the address that the request came in on (or localhost for a loopback
    // one): a page on another site that a DNS name leads here is refused.
    const std::string host = req.get_header_value("Host");
    std::string local = req.local_addr;
    // An IPv4 address that came in on an IPv6 socket (--listen ::) is named as IPv4.
    if (local.rfind("::ffff:", 0) == 0 && local.find('.') != std::string::npos)
        local = local.substr(7);
    std::vector<std::string> hosts = {host_port(local, req.local_port)};
    if (is_loopback(local)) hosts.push_back("localhost:" + std::to_string(req.local_port));
    for (const std::string& name : access.names)
        hosts.push_back(name + ":" + std::to_string(req.local_port));
    if (req.local_port == 80) {
        const std::vector<std::string> with_port = hosts;
        for (const std::string& h : with_port) hosts.push_back(h.substr(0, h.rfind(':')));
    }
    // Host names ignore case; an address has none to ignore.
    if (std::none_of(hosts.begin(), hosts.end(),
                     [&](const std::string& h) { return iequals(h, host); })) {
        text_reply(res, 403, "the request names another host: \"" + host + "\"");
        return false;
    }
    if (req.has_header("Origin") && req.get_header_value("Origin") != "http://" + host) {
        text_reply(res, 403, "requests from another origin are refused");
        return false;
    }
    const std::string site = req.get_header_value("Sec-Fetch-Site");
    if (!site.empty() && site != "same-origin" && site != "none") {
        text_reply(res, 403, "requests from another site are refused");
        return false;
    }
    if (access.key.empty()) return true;
    bool in_query = false;
    if (!carries_key(req, access, in_query)) {
        text_reply(res, 401,
                   "this server asks for its access key: open the address that it printed");
        return false;
    }
    // The page that the address opens keeps the key in a cookie for all it asks for next.
    if (in_query)
        res.set_header("Set-Cookie", key_cookie(access.port) + "=" + access.key +
                                         "; Path=/; HttpOnly; SameSite=Strict");
    return true;
}

}  // namespace

// "127.0.0.1:8765", "[::1]:8765": an address and port as a URL writes them.
std::string host_port(const std::string& address, int port) {
    const bool v6 = address.find(':') != std::string::npos;
    return (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

bool is_numeric_address(const std::string& address) {
    unsigned char bytes[sizeof(in6_addr)];
    return inet_pton(AF_INET, address.c_str(), bytes) == 1 ||
           inet_pton(AF_INET6, address.c_str(), bytes) == 1;
}

bool is_loopback(const std::string& address) {
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
        // An IPv4 loopback address seen through an IPv6 socket.
        return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
    }
    return false;
}

std::string key_cookie(int port) {
    return "vek2sim_key_" + std::to_string(port);
}

void set_up_server(GatedServer& server, const std::shared_ptr<Hub>& hub,
                   const std::filesystem::path& web, const Access& access) {
    // The gate reads every request whole before the library sees it; this limit is a second
    // guard behind it.
    server.set_payload_max_length(MAX_MESSAGE_BYTES);
    server.set_pre_routing_handler([access](const httplib::Request& req, httplib::Response& res) {
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Content-Security-Policy",
                       "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'");
        res.set_header("Cache-Control", "no-store");
        // An address with the key in it is not handed on to another site.
        res.set_header("Referrer-Policy", "no-referrer");
        return allowed(req, res, access) ? httplib::Server::HandlerResponse::Unhandled
                                         : httplib::Server::HandlerResponse::Handled;
    });
    server.Post("/input", [hub](const httplib::Request& req, httplib::Response& res) {
        // A form of another site cannot send JSON without asking first, and is not answered.
        const std::string type = req.get_header_value("Content-Type");
        if (type.rfind("application/json", 0) != 0) {
            text_reply(res, 415, "input messages are JSON (Content-Type: application/json)");
            return;
        }
        Input in;
        Error error;
        const Reply reply = read_input(req.body, in, error) ? hub->submit(std::move(in))
                                                            : error_reply(400, error.text());
        res.status = reply.status;
        res.set_content(reply.body, "application/json");
    });
    server.Get("/state", [hub](const httplib::Request&, httplib::Response& res) {
        res.set_content(hub->latest(), "application/json");
    });
    server.Get("/stream", [hub](const httplib::Request&, httplib::Response& res) {
        if (!hub->open_stream()) {
            text_reply(res, 503, "no more streams can be opened");
            return;
        }
        auto seen = std::make_shared<std::uint64_t>(0);
        res.set_chunked_content_provider(
            "text/event-stream",
            [hub, seen](size_t, httplib::DataSink& sink) {
                std::string frame;
                if (!hub->next_snapshot(*seen, frame)) return false;
                // A comment line when nothing changed: a browser that has gone is noticed.
                const std::string text =
                    frame.empty() ? std::string(":\n\n") : "data: " + frame + "\n\n";
                return sink.write(text.data(), text.size());
            },
            [hub](bool) { hub->close_stream(); });
    });
    server.Get("/.*", [web](const httplib::Request& req, httplib::Response& res) {
        std::string file, data, reason;
        switch (web_file(web, req.path, file)) {
            case WebPath::REFUSED:
                return text_reply(res, 403, "only the files of the web folder are served");
            case WebPath::MISSING:
                return text_reply(res, 404, "no such file");
            case WebPath::FILE:
                break;
        }
        if (!platform::read_file(file.c_str(), data, MAX_FILE_BYTES, &reason))
            return text_reply(res, 404, "the file cannot be read");
        res.set_content(std::move(data), content_type(file));
    });
}

bool bind_server(httplib::Server& server, const std::string& address, int& port, Error& error) {
    // The library's own socket options share a port with any other server that asks (they
    // set SO_REUSEPORT): a second simulator would bind beside the first and take half of its
    // requests. Only SO_REUSEADDR, so that a port just let go can be taken again at once.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    errno = 0;
    bool bound = false;
    if (port == 0) {
        const int got = server.bind_to_any_port(address);
        bound = got > 0;
        if (bound) port = got;
    } else {
        bound = server.bind_to_port(address, port);
    }
    if (bound) return true;
    const int why = errno;
    const std::string where = host_port(address, port);
    if (why == EADDRINUSE)
        error = Error("cannot listen on " + where + ": the port is taken");
    else if (why == EADDRNOTAVAIL)
        error = Error("cannot listen on " + where + ": the address is not one of this machine's");
    else
        error = Error("cannot listen on " + where +
                      (why ? std::string(": ") + std::strerror(why) : std::string()));
    return false;
}

}  // namespace vek2sim
