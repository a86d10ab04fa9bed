/*
 * Turns the words of the command line into run settings and a scenario path. parse_run_args goes
 * through the words once, left to right, and hands those that match no option to
 * take_scenario_arg. The first fault ends parsing with its reason in the error, and fields set
 * before it keep their new values. scenario_file is a separate step that needs only the scenario
 * word and the two folders.
 */
#include "sim/app/arguments.h"

#include "sim/core/paths.h"
#include "sim/core/text.h"
#include "sim/core/worker_pool.h"
#include "sim/formats/script.h"

namespace vek2sim {

bool take_scenario_arg(const std::string& arg, std::string& scenario, Error& error) {
    // Tested first, so a mistyped option is reported as one even when a scenario has already been
    // taken.
    if (!arg.empty() && arg[0] == '-') {
        error = Error("unknown option " + shown(arg));
    } else if (arg.empty()) {
        // An empty string stands for "no scenario yet" in the test below, so it cannot be accepted
        // as a name.
        error = Error("an empty scenario name");
    } else if (!scenario.empty()) {
        error = Error("more than one scenario given (\"" + shown(scenario) + "\" and \"" +
                      shown(arg) + "\")");
    } else {
        scenario = arg;
        return true;
    }
    return false;
}

bool is_bare_scenario_name(const std::string& name) {
    // The size test leaves ".scn" alone as a bare name; "Demo.SCN" is not bare, while "demo.v2"
    // is.
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           !(name.size() > 4 && iequals(name.substr(name.size() - 4), ".scn"));
}

std::string scenario_file(const std::string& root, const std::string& start,
                          const std::string& name) {
    return is_bare_scenario_name(name) ? root + "/scenarios/" + name + ".scn"
                                       : from_start(start, name);
}

bool parse_run_args(int argc, char** argv, RunArgs& a, Error& error) {
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        // Moves i on to the value, so the loop does not read it again as an option. The value may
        // start with a dash: "--save --dt" saves to a file called "--dt".
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = Error(arg + " needs a value");
                return false;
            }
            out = argv[++i];
            // An empty name would silently mean "none" (no save, the default flight).
            if (out.empty()) {
                error = Error(arg + " needs a value, not an empty one");
                return false;
            }
            return true;
        };
        if (arg == "--root") {
            if (!value(a.root)) return false;
        } else if (arg == "--script") {
            if (!value(a.script)) return false;
        } else if (arg == "--save") {
            if (!value(a.save)) return false;
        } else if (arg == "--dt") {
            std::string text;
            if (!value(text)) return false;
            // Written as !(dt > 0) rather than dt <= 0 so that NaN is refused too.
            if (!parse_double(text, a.dt) || !(a.dt > 0) || a.dt > MAX_STEP_LENGTH) {
                error = Error(
                    format("--dt \"%s\" is not a step length in seconds above 0 and at most %g",
                           shown(text).c_str(), MAX_STEP_LENGTH));
                return false;
            }
        } else if (arg == "--telemetry") {
            if (!value(a.telemetry)) return false;
        } else if (arg == "--every") {
            std::string text;
            if (!value(text)) return false;
            if (!parse_double(text, a.every) || !(a.every > 0)) {
                error = Error("--every \"" + shown(text) + "\" is not a number of seconds above 0");
                return false;
            }
        } else if (arg == "--threads") {
            std::string text;
            if (!value(text)) return false;
            long n = 0;
            // The range is checked while n is still a signed long; cast to unsigned first, -1
            // would become a huge count.
            if (!parse_int(text, n) || n < 1 || n > static_cast<long>(MAX_THREADS)) {
                error = Error(format("--threads \"%s\" is not a number of threads from 1 to %u",
                                     shown(text).c_str(), MAX_THREADS));
                return false;
            }
            a.threads = static_cast<unsigned>(n);
        } else if (arg == "--no-sound") {
            a.sound = false;
        } else if (!take_scenario_arg(arg, a.scenario, error)) {
            return false;
        }
    }
    // Checked after the loop so that the two options may come in either order; every stays at -1
    // unless it was given.
    if (a.every > 0 && a.telemetry.empty()) {
        error = Error("--every needs --telemetry");
        return false;
    }
    return true;
}

}  // namespace vek2sim
