// vek2sim serve in a build with the HTTP server: the server lives in a library of its own,
// libvek2serve.so beside the host library, loaded here for serve alone, so that run and inspect
// start without mapping it or the TLS and compression libraries it needs.
#include <filesystem>
#include <string>

#include "host/platform/platform.h"
#include "sim/app/serve.h"
#include "sim/app/serve/entry.h"
#include "sim/app/session.h"
#include "sim/core/error.h"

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
    "                 then can another machine reach it, and then every request needs the\n"
    "                 access key: a warning is printed, and the address printed holds the key\n"
    "                 (?key=...; the page keeps it in a cookie)\n"
    "\n"
    "Environment: VEK2SIM_KEY  the access key, 16 to 256 letters, digits, '-', '.', '_' and\n"
    "                 '~', asked for on any address, loopback too; without it a key is drawn\n"
    "                 at random when --listen is not a loopback address.\n"
    "\n"
    "Saves from the page go to ROOT/saves (made when missing), never over a shipped scenario.\n"
    "\n"
    "Exit status: 0 stopped by Ctrl-C or SIGTERM, 2 bad input or a port that is taken (one\n"
    "message on standard error).\n";

namespace {

// The serve library as the build and the installed tree both lay it out: VEK2SIM_SERVE_FROM_BIN
// names it relative to the folder of the executable.
std::string serve_library() {
    const std::string bin = platform::executable_folder();
    const std::filesystem::path path =
        std::filesystem::path(bin.empty() ? "bin" : bin) / VEK2SIM_SERVE_FROM_BIN;
    return path.lexically_normal().string();
}

}  // namespace

int serve(int argc, char** argv, const std::string& default_root) {
    const std::string path = serve_library();
    if (!platform::file_exists(path.c_str()))
        return bad_input(Error("cannot start serve: its library " + path + " is missing"));
    std::string reason;
    // Never unloaded: the process ends when serve does, and the exit handlers of the libraries
    // it brought in (OpenSSL's) must find their code still mapped.
    platform::ModuleHandle library = platform::load_module(path.c_str(), &reason);
    if (library == nullptr) return bad_input(Error("cannot start serve: " + reason));
    auto entry = reinterpret_cast<ServeEntry>(platform::resolve_symbol(library, SERVE_ENTRY_NAME));
    if (entry == nullptr)
        return bad_input(
            Error("cannot start serve: " + path + " has no entry point " + SERVE_ENTRY_NAME));
    return entry(argc, argv, default_root.c_str());
}

}  // namespace vek2sim
