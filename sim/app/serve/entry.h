// The one entry point of the serve library (libvek2serve.so), which vek2sim loads for
// "vek2sim serve" alone, so that run and inspect map nothing of the HTTP server, its TLS and
// its compression libraries.
#pragma once

namespace vek2sim {

/// The name under which the library exports its entry point.
inline constexpr const char* SERVE_ENTRY_NAME = "vek2serve_main";

/// The entry point: runs "vek2sim serve ..." (`argv[1]` is "serve") with `default_root` (a native
/// path) as the simulator folder when none is given; returns the exit status as serve() does.
using ServeEntry = int (*)(int argc, char** argv, const char* default_root);

}  // namespace vek2sim
