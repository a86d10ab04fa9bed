// vek2sim serve in a build without an HTTP server (the Windows build: Debian's cpp-httplib is a
// library built for Linux, with no implementation in its header to cross-compile).
#include <cstdio>

#include "sim/app/serve.h"

namespace vek2sim {

const char* const SERVE_HELP =
    "usage: vek2sim serve [SCENARIO] [--root DIR] [--port N] [--speed X] [--listen ADDR]\n"
    "\n"
    "Not available in this build (default folder: %s).\n";

int serve(int, char**, const std::string&) {
    std::fputs("vek2sim: serve is not available in this build\n", stderr);
    return 2;
}

}  // namespace vek2sim
