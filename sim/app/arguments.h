// The words of vek2sim's command line: the SCENARIO argument that run and serve share, and the
// options of run.
#pragma once

#include <string>

#include "sim/core/constants.h"
#include "sim/core/error.h"

namespace vek2sim {

/// Takes a word of the command line that no option took as its SCENARIO argument; false with
/// the reason in `error` for an unknown option, an empty name or a second scenario.
bool take_scenario_arg(const std::string& arg, std::string& scenario, Error& error);

/// True when a SCENARIO argument is a bare name: no folder in it, and no ".scn" at its end in
/// any case.
bool is_bare_scenario_name(const std::string& name);

/// The file that a SCENARIO argument names: a bare name is ROOT/scenarios/NAME.scn; anything
/// else is a path taken from `start`.
std::string scenario_file(const std::string& root, const std::string& start,
                          const std::string& name);

/// The options of "vek2sim run"; an empty name is one not given.
struct RunArgs {
    std::string scenario;
    std::string root;  ///< empty: the default folder
    std::string script;
    std::string save;
    double dt = DEFAULT_STEP;  ///< seconds of simulation time
    bool sound = true;
    std::string telemetry;
    double every = -1;     ///< seconds between telemetry rows; -1: not given
    unsigned threads = 0;  ///< 0: the world's automatic setting
};

/// Reads the options of "run" from argv[2] on; false with what is wrong in `error`.
bool parse_run_args(int argc, char** argv, RunArgs& a, Error& error);

}  // namespace vek2sim
