// vek2sim serve: the command, its options and the order in which it opens what it serves.
#include "sim/app/serve.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "host/platform/platform.h"
#include "sim/app/arguments.h"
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

const char* const SERVE_HELP =
    "usage: vek2sim serve [SCENARIO] [--root DIR] [--port N] [--speed X] [--listen ADDR]\n"
    "\n"
    "Flies a scenario at real time and serves it to a browser: the page from ROOT/web, a live\n"
    "stream of every vessel (GET /stream) and the person's input (POST /input). The flight log\n"
    "goes to standard output as with run; Ctrl-C stops.\n"
    "\n"
    "  SCENARIO       a scenario file; a bare name is looked up in ROOT/scenarios/ with .scn\n"
    "                 added. Without one, the demo scenario (without its script).\n"
    "  --root DIR     the simulator folder (default: %s)\n"
    "  --port N       the TCP port, 0 for any free one (default 8765); the address is printed\n"
    "  --speed X      simulation seconds per second of real time, 0.001 to 1000 (default 1)\n"
    "  --listen ADDR  a numeric address to listen on in place of 127.0.0.1 (loopback): only\n"
    "                 then can another machine reach it\n"
    "\n"
    "Exit status: 0 stopped by Ctrl-C or SIGTERM, 2 bad input or a port that is taken (one\n"
    "message on standard error).\n";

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

}  // namespace

int serve(int argc, char** argv, const std::string& default_root) {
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

    // The port is taken before anything loads, so that a port in use is the one message.
    auto hub = std::make_shared<Hub>();
    httplib::Server server;
    set_up_server(server, hub, web);
    int port = args.port;
    if (!bind_server(server, args.listen, port, error)) return bad_input(error);

    if (!session.enter(error)) return bad_input(error);
    session.load_sound();
    FlightLog log(stdout);
    World world(log, session.classes(), session.bodies());
    if (!load_scenario(world, session.scenario(), error)) return bad_input(error);
    platform::start_backing_heap_with_large_pages();  // as for a run (cli.cpp)
    log.flush();  // the scenario's lines before the messages, where both streams meet
    if (!session.sound_warning().empty())
        std::fprintf(stderr, "%s\n", session.sound_warning().c_str());
    InputRunner inputs(world, root);
    hub->publish(snapshot(world, false, args.speed));
    std::thread listener([&server] { server.listen_after_bind(); });
    std::fprintf(stderr, "vek2sim: serving http://%s/ (Ctrl-C stops)\n",
                 host_port(args.listen, port).c_str());
    std::fflush(stderr);
    Pacer pacer(DEFAULT_STEP, args.speed, Pacer::Clock::now());
    fly(world, *hub, inputs, pacer);
    // The streams end, the inputs still queued are refused, then the server's threads.
    hub->stop();
    server.stop();
    listener.join();
    return 0;
}

}  // namespace vek2sim
