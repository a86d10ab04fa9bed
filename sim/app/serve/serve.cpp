// vek2sim serve: the command, its options and the order in which it opens what it serves; the
// entry point of the serve library, which vek2sim loads to run it.
#include <ifaddrs.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>

#include "host/platform/platform.h"
#include "sim/app/arguments.h"
#include "sim/app/serve/entry.h"
#include "sim/app/serve/http.h"
#include "sim/app/serve/hub.h"
#include "sim/app/serve/input.h"
#include "sim/app/serve/loop.h"
#include "sim/app/serve/pacer.h"
#include "sim/app/serve/snapshot.h"
#include "sim/app/session.h"
#include "sim/core/constants.h"
#include "sim/core/text.h"
#include "sim/core/world.h"

namespace vek2sim {

namespace {

constexpr int DEFAULT_PORT = 8765;
/// The range of --speed: at the slowest a step every 50 s of real time, at the fastest 20,000
/// steps a second.
constexpr double MIN_SPEED = 0.001, MAX_SPEED = 1000;
/// The folder of the simulator root whose files are served.
constexpr const char* WEB_FOLDER = "web";

struct ServeArgs {
    std::string scenario;
    std::string root;  // empty: the default folder
    int port = DEFAULT_PORT;
    double speed = 1;
    std::string listen = "127.0.0.1";
};

// Reads the options of "serve" from argv[2] on; false with what is wrong in `error`.
bool parse_serve_args(int argc, char** argv, ServeArgs& a, Error& error) {
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string text;
        auto value = [&](std::string& out) {
            if (i + 1 >= argc || !*argv[i + 1]) {
                error = Error(arg + " needs a value");
                return false;
            }
            out = argv[++i];
            return true;
        };
        if (arg == "--root") {
            if (!value(a.root)) return false;
        } else if (arg == "--port") {
            long port = -1;
            if (!value(text)) return false;
            if (!parse_int(text, port) || port < 0 || port > 65535) {
                error = Error("--port \"" + text + "\" is not a port number from 0 to 65535");
                return false;
            }
            a.port = static_cast<int>(port);
        } else if (arg == "--speed") {
            if (!value(text)) return false;
            if (!parse_double(text, a.speed) || !(a.speed >= MIN_SPEED) || a.speed > MAX_SPEED) {
                error = Error("--speed \"" + text + "\" is not a speed from 0.001 to 1000");
                return false;
            }
        } else if (arg == "--listen") {
            if (!value(a.listen)) return false;
            if (!is_numeric_address(a.listen)) {
                error =
                    Error("--listen \"" + a.listen + "\" is not a numeric IPv4 or IPv6 address");
                return false;
            }
        } else if (!take_scenario_arg(arg, a.scenario, error)) {
            return false;
        }
    }
    return true;
}

/// The bytes of a key drawn at random: 128 bits, written as 32 hexadecimal digits.
constexpr size_t KEY_BYTES = 16;
/// The environment variable that gives the key (a command line is seen by every user).
constexpr const char* KEY_VARIABLE = "VEK2SIM_KEY";

// The access key: VEK2SIM_KEY's, or, beyond loopback, one drawn from the system's random
// source; empty when none is asked for. False with what is wrong in `error` (never the key).
bool access_key(const std::string& listen, std::string& key, Error& error) {
    if (const char* given = std::getenv(KEY_VARIABLE)) {
        key = given;
        const bool ok = key.size() >= 16 && key.size() <= 256 &&
                        key.find_first_not_of(
                            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                            "0123456789-._~") == std::string::npos;
        if (!ok)
            error = Error(std::string(KEY_VARIABLE) +
                          " is not a key of 16 to 256 letters, digits, '-', '.', '_' and '~'");
        return ok;
    }
    key.clear();
    if (is_loopback(listen)) return true;
    unsigned char bytes[KEY_BYTES];
    if (getentropy(bytes, sizeof bytes) != 0) {
        error = Error("cannot draw an access key from the system's random source");
        return false;
    }
    for (unsigned char b : bytes) key += format("%02x", b);
    return true;
}

// The address to print for `listen`: itself, or for "any address" (0.0.0.0, ::) the first
// address of this machine's interfaces beyond loopback, which others reach it under (loopback
// when it has none). The Host check accepts the address a request came in on.
std::string address_to_print(const std::string& listen) {
    const bool v4_any = listen == "0.0.0.0";
    const bool v6_any = listen.find(':') != std::string::npos &&
                        listen.find_first_not_of(":0") == std::string::npos;
    if (!v4_any && !v6_any) return listen;
    ifaddrs* list = nullptr;
    std::string found;
    if (getifaddrs(&list) == 0) {
        // IPv4 first: "::" takes IPv4 too, and an IPv6 link-local address needs a zone.
        for (int family : {AF_INET, AF_INET6}) {
            if (v4_any && family == AF_INET6) break;
            for (ifaddrs* a = list; a && found.empty(); a = a->ifa_next) {
                if (!a->ifa_addr || a->ifa_addr->sa_family != family) continue;
                char host[NI_MAXHOST];
                const socklen_t len =
                    family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
                if (getnameinfo(a->ifa_addr, len, host, sizeof host, nullptr, 0, NI_NUMERICHOST) !=
                    0)
                    continue;
                const std::string h = host;
                if (!is_loopback(h) && h.find('%') == std::string::npos && h.rfind("fe80", 0) != 0)
                    found = h;
            }
            if (!found.empty()) break;
        }
        freeifaddrs(list);
    }
    return found.empty() ? (v4_any ? "127.0.0.1" : "::1") : found;
}

// The names of this machine that a request may give as its Host beyond loopback: its host
// name and that name in the local network's mDNS domain.
std::vector<std::string> machine_names() {
    char name[256] = "";
    if (gethostname(name, sizeof name - 1) != 0 || !*name) return {};
    std::string n = name;
    if (n.size() > 6 && iequals(n.substr(n.size() - 6), ".local")) return {n};
    return {n, n + ".local"};
}

// "vek2sim serve ...", as the header of serve.h tells it.
int serve_here(int argc, char** argv, const std::string& default_root) {
    ServeArgs args;
    Error error;
    if (!parse_serve_args(argc, argv, args, error))
        return bad_input(Error(error.text() +
                               "\nusage: vek2sim serve [SCENARIO] [--root DIR] [--port N] "
                               "[--speed X] [--listen ADDR]"));
    // From here a signal stops the server cleanly, even while the scenario is loading.
    const StopSignals signals;

    Session session(args.root, default_root, Session::Root::ABSOLUTE);
    const std::string& root = session.root();
    if (!session.read_scenario(args.scenario, error)) return bad_input(error);
    std::error_code ec;
    const std::filesystem::path web =
        std::filesystem::canonical(std::filesystem::path(root) / WEB_FOLDER, ec);
    if (ec || !std::filesystem::is_directory(web, ec))
        return bad_input(Error(root + "/" + WEB_FOLDER + ": no folder of pages to serve"));

    Access access;
    if (!access_key(args.listen, access.key, error)) return bad_input(error);

    // The port is taken before anything loads, so that a port in use is the one message.
    auto hub = std::make_shared<Hub>();
    GatedServer server(SERVER_THREADS);
    int port = args.port;
    if (!bind_server(server, args.listen, port, error)) return bad_input(error);
    server.widen_backlog();
    access.port = port;
    const bool beyond_loopback = !is_loopback(args.listen);
    if (beyond_loopback) access.names = machine_names();
    set_up_server(server, hub, web, access);

    if (!session.enter(error)) return bad_input(error);
    session.load_sound();
    FlightLog log(stdout);
    World world(log, session.classes(), session.bodies());
    if (!load_scenario(world, session.scenario(), error)) return bad_input(error);
    platform::offer_heap_for_large_pages();  // as for a run (cli.cpp)
    log.flush();  // the scenario's lines before the messages, where both streams meet
    if (!session.sound_warning().empty())
        std::fprintf(stderr, "%s\n", session.sound_warning().c_str());
    InputRunner inputs(world, root);
    hub->publish(snapshot(world, false, args.speed));
    std::thread listener([&server] { server.listen_after_bind(); });
    if (beyond_loopback)
        std::fprintf(stderr,
                     "vek2sim: warning: listening on %s, beyond this machine: whoever reaches it "
                     "with the key in the address below can fly the vessels and save scenarios\n",
                     host_port(args.listen, port).c_str());
    // The one place the key is written: the address for the person who started the server.
    const std::string query = access.key.empty() ? "" : "?key=" + access.key;
    std::fprintf(stderr, "vek2sim: serving http://%s/%s (Ctrl-C stops)\n",
                 host_port(address_to_print(args.listen), port).c_str(), query.c_str());
    std::fflush(stderr);
    Pacer pacer(DEFAULT_STEP, args.speed, Pacer::Clock::now());
    fly(world, *hub, inputs, pacer);
    // The streams end, the inputs still queued are refused, then the server's threads.
    hub->stop();
    server.close();
    listener.join();
    return 0;
}

}  // namespace

}  // namespace vek2sim

// Exported under SERVE_ENTRY_NAME; everything else of the library stays hidden.
extern "C" __attribute__((visibility("default"))) int vek2serve_main(int argc, char** argv,
                                                                     const char* default_root) {
    static_assert(std::is_same_v<decltype(&vek2serve_main), vek2sim::ServeEntry>);
    return vek2sim::serve_here(argc, argv, default_root);
}
