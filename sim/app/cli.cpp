#include "sim/app/cli.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "host/platform/platform.h"
#include "sim/formats/class_config.h"
#include "sim/core/constants.h"
#include "sim/app/inspect.h"
#include "sim/formats/scenario.h"
#include "sim/formats/script.h"
#include "sim/app/serve.h"
#include "sim/formats/telemetry.h"
#include "sim/core/text.h"
#include "sim/formats/warnings.h"
#include "sim/core/world.h"
#include "sim/formats/bodies_table.h"
#include "sim/core/worker_pool.h"

#ifndef VEK2SIM_VERSION
#define VEK2SIM_VERSION "unknown"
#endif
// Where the simulator folder lies, relative to the folder of the executable: the same in the
// build tree and in an installed tree.
#ifndef VEK2SIM_ROOT_FROM_BIN
#define VEK2SIM_ROOT_FROM_BIN "../share/vek2"
#endif

namespace vek2sim {

namespace {

constexpr const char* USAGE =
    "usage: vek2sim run [SCENARIO] [--root DIR] [--script FILE] [--dt SECONDS] [--save FILE] "
    "[--no-sound]\n"
    "                   [--telemetry FILE [--every SECONDS]] [--threads N]\n"
    "       vek2sim inspect CLASS [--root DIR]\n"
    "       vek2sim serve [SCENARIO] [--root DIR] [--port N] [--speed X] [--listen ADDR]\n"
    "       vek2sim --version\n"
    "Add --help after a command for its options.\n";

constexpr const char* RUN_HELP =
    "usage: vek2sim run [SCENARIO] [--root DIR] [--script FILE] [--dt SECONDS] [--save FILE] "
    "[--no-sound]\n"
    "                   [--telemetry FILE [--every SECONDS]] [--threads N]\n"
    "\n"
    "Flies a scenario and prints the flight log on standard output, one event a line.\n"
    "\n"
    "  SCENARIO       a scenario file; a bare name is looked up in ROOT/scenarios/ with .scn\n"
    "                 added. Without one, the demo scenario and its script run.\n"
    "  --root DIR     the simulator folder (default: %s)\n"
    "  --script FILE  commands to run between the steps; without one the run takes 10 s\n"
    "  --dt SECONDS   step length, default %g, at most 10\n"
    "  --save FILE    writes the scenario when the run ends\n"
    "  --no-sound     leaves the sound add-on out\n"
    "  --telemetry FILE  writes a CSV of every vessel's flight figures and main, retro and\n"
    "                 hover levels (header t,vessel,status,alt,vs,hs,pitch,bank,hdg,mass,prop,\n"
    "                 main,retro,hover), one row per vessel every --every seconds\n"
    "  --every SECONDS   how often telemetry rows are written, in simulation time, default %g\n"
    "  --threads N    how many threads move the vessels, 1 to %u; by default 1 for fewer than %zu\n"
    "                 vessels, else the processors there are, at most %u. The vessels' own code\n"
    "                 runs on one thread, and the log and the saved scenario are the same\n"
    "                 whatever N is.\n"
    "\n"
    "Paths are taken from the folder where vek2sim was started. Exit status: 0 done, 1 an\n"
    "expect of the script failed or a command of it could not be carried out (each named on\n"
    "standard error), 2 bad input (one message on standard error).\n";

constexpr const char* INSPECT_HELP =
    "usage: vek2sim inspect CLASS [--root DIR]\n"
    "\n"
    "Makes one vessel of CLASS in an empty world and prints as JSON what it handed the\n"
    "simulator at class set-up.\n"
    "\n"
    "  --root DIR     the simulator folder (default: %s)\n";

// The sound add-on that the simulator offers its vessels.
constexpr const char* SOUND_ADDON = "modules\\OrbiterSound.dll";

int bad_input(const std::string& message) {
    std::fflush(stdout);  // the flight log's lines so far come first where both streams meet
    std::fprintf(stderr, "vek2sim: %s\n", message.c_str());
    return 2;
}

// The simulator folder beside the executable: ../share/vek2 from its folder; "share/vek2" from
// the working folder when the platform cannot name the executable's folder.
std::string default_root() {
    const std::string bin = platform::executable_folder();
    const std::filesystem::path root =
        std::filesystem::path(bin.empty() ? "bin" : bin) / VEK2SIM_ROOT_FROM_BIN;
    return root.lexically_normal().string();
}

bool wants_help(int argc, char** argv) {
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    return false;
}

// The help texts name the default folder and, where they have an option for it, the default
// step length.
int help(const char* text) {
    std::printf(text, default_root().c_str(), DEFAULT_STEP, DEFAULT_TELEMETRY_EVERY,
                vek2sim::MAX_THREADS, vek2sim::THREADED_VESSELS, vek2sim::AUTOMATIC_THREADS_CAP);
    return 0;
}

struct RunArgs {
    std::string scenario;
    std::string root;  // empty: the default folder
    std::string script;
    std::string save;
    double dt = DEFAULT_STEP;
    bool sound = true;
    std::string telemetry;
    double every = -1;  // -1: not given
    unsigned threads = 0;  // 0: the world's automatic setting
};

// Reads the options of "run"; false with a message on standard error.
bool parse_run_args(int argc, char** argv, RunArgs& a, std::string& error) {
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            // An empty name would silently mean "none" (no save, the default flight).
            if (out.empty()) {
                error = arg + " needs a value, not an empty one";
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
            if (!parse_double(text, a.dt) || !(a.dt > 0) || a.dt > MAX_STEP_LENGTH) {
                error = format("--dt \"%s\" is not a step length in seconds above 0 and at most %g",
                               text.c_str(), MAX_STEP_LENGTH);
                return false;
            }
        } else if (arg == "--telemetry") {
            if (!value(a.telemetry)) return false;
        } else if (arg == "--every") {
            std::string text;
            if (!value(text)) return false;
            if (!parse_double(text, a.every) || !(a.every > 0)) {
                error = "--every \"" + text + "\" is not a number of seconds above 0";
                return false;
            }
        } else if (arg == "--threads") {
            std::string text;
            if (!value(text)) return false;
            long n = 0;
            if (!parse_int(text, n) || n < 1 || n > static_cast<long>(vek2sim::MAX_THREADS)) {
                error = format("--threads \"%s\" is not a number of threads from 1 to %u",
                               text.c_str(), vek2sim::MAX_THREADS);
                return false;
            }
            a.threads = static_cast<unsigned>(n);
        } else if (arg == "--no-sound") {
            a.sound = false;
        } else if (!take_scenario_arg(arg, a.scenario, error)) {
            return false;
        }
    }
    if (a.every > 0 && a.telemetry.empty()) {
        error = "--every needs --telemetry";
        return false;
    }
    return true;
}

int run(int argc, char** argv) {
    RunArgs args;
    std::string message;
    if (!parse_run_args(argc, argv, args, message)) return bad_input(message + "\n" + USAGE);

    const std::string start = platform::working_folder();
    const std::string root = args.root.empty() ? default_root() : from_start(start, args.root);

    // Find and read every input before anything is loaded, so bad input stops the run at once.
    std::string scenario_path, script_path;
    if (args.scenario.empty()) {
        scenario_path = root + "/scenarios/demo.scn";
        if (args.script.empty()) script_path = root + "/scenarios/demo.script";
    } else {
        scenario_path = scenario_file(root, start, args.scenario);
    }
    if (!args.script.empty()) script_path = from_start(start, args.script);

    Scenario scenario;
    Error error;
    if (!read_scenario(scenario_path, scenario, error)) return bad_input(error.text());

    Script script;
    if (!script_path.empty()) {
        std::string script_text, read_error;
        if (!platform::read_file(script_path.c_str(), script_text, MAX_INPUT_BYTES, &read_error))
            return bad_input(script_path + ": cannot read the script: " + read_error);
        if (!parse_script(script_path, script_text, script, error)) return bad_input(error.text());
        if (!check_run_length(script, args.dt, error)) return bad_input(error.text());
    } else if (steps_for(DEFAULT_RUN_TIME, args.dt) > MAX_RUN_STEPS) {
        return bad_input(
            format("--dt %g: the %g s run would take %.0f steps, more than the %.0f a run may take",
                   args.dt, DEFAULT_RUN_TIME, steps_for(DEFAULT_RUN_TIME, args.dt), MAX_RUN_STEPS));
    }
    const std::string save_path = args.save.empty() ? std::string() : from_start(start, args.save);
    Telemetry telemetry;
    const std::string telemetry_path = args.telemetry.empty() ? std::string() : from_start(start, args.telemetry);
    if (!telemetry_path.empty() &&
        !telemetry.open(telemetry_path, args.every > 0 ? args.every : DEFAULT_TELEMETRY_EVERY))
        return bad_input(telemetry_path + ": cannot write the telemetry");

    // Modules name their files relative to the simulator folder.
    if (!platform::set_working_folder(root)) return bad_input(root + ": cannot enter the folder");
    std::vector<Body> bodies;
    if (!load_bodies(bodies, error)) return bad_input(error.text());

    // Warnings wait until the scenario has loaded (the script was read before), so that bad
    // input gets its one message and nothing else.
    WarningHold warnings;
    // The sound add-on is optional: a vessel plays silently without it. It is loaded before the
    // vessels are made, so that they find it.
    platform::ModuleHandle sound = nullptr;
    if (args.sound) {
        std::string reason;
        sound = platform::load_module(SOUND_ADDON, &reason);
        if (!sound)
            warn("vek2sim: warning: no sound: " + platform::native_path(SOUND_ADDON) +
                 " does not load: " + reason);
    }

    int status = 0;
    {
        ClassRegistry classes;
        FlightLog log(stdout);
        World world(log, classes, bodies);
        world.set_threads(args.threads);
        if (!load_scenario(world, scenario, error)) {
            status = bad_input(error.text());
        } else {
            // A step walks every vessel's records; for a large world, the records in large pages
            // keep the processor from looking their addresses up again and again. Making them
            // copies the heap, some tens of microseconds a vessel, which the run does not wait for.
            platform::start_backing_heap_with_large_pages();
            warnings.release();
            RunSettings settings;
            settings.dt = args.dt;
            settings.start_folder = start;
            if (!telemetry_path.empty()) settings.telemetry = &telemetry;
            if (script_path.empty()) {
                telemetry.sample(world);
                run_for(world, DEFAULT_RUN_TIME, args.dt, settings.telemetry);
            } else {
                // What fails while the run flies is reported at its line and the run goes on.
                if (run_script(world, script, settings, error) > 0) status = 1;
            }
            std::string reason, text;
            Error refused;
            if (!save_path.empty() && status != 2) {
                if (!save_scenario(world, text, refused))
                    status = bad_input(save_path + ": cannot write the scenario: " + refused.text());
                else if (!platform::write_file(save_path.c_str(), text, &reason))
                    status = bad_input(save_path + ": cannot write the scenario: " + reason);
            }
        }
        if (!telemetry.close() && status != 2) status = bad_input(telemetry_path + ": cannot write the telemetry");
    }
    if (sound) platform::unload_module(sound);
    return status;
}

// "inspect CLASS": one vessel of the class in an empty world, after construction and class
// set-up, as JSON.
int inspect(int argc, char** argv) {
    std::string class_name;
    std::string root_arg;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--root") {
            if (i + 1 >= argc) return bad_input("--root needs a value");
            root_arg = argv[++i];
            if (root_arg.empty()) return bad_input("--root needs a value, not an empty one");
        } else if (!arg.empty() && arg[0] == '-') {
            return bad_input("unknown option " + arg + "\n" + USAGE);
        } else if (class_name.empty()) {
            class_name = arg;
        } else {
            return bad_input("inspect takes one class\n" + std::string(USAGE));
        }
    }
    if (class_name.empty()) return bad_input("inspect needs a class\n" + std::string(USAGE));
    const std::string root =
        root_arg.empty() ? default_root() : from_start(platform::working_folder(), root_arg);
    if (!platform::set_working_folder(root)) return bad_input(root + ": cannot enter the folder");

    ClassRegistry classes;
    FlightLog log(nullptr);  // standard output carries the JSON alone
    Error error;
    std::vector<Body> bodies;
    if (!load_bodies(bodies, error)) return bad_input(error.text());
    World world(log, classes, bodies);
    Vessel* v = world.create_vessel(class_name, class_name, error);
    if (!v) return bad_input(error.text());
    std::fputs(describe_vessel(*v).c_str(), stdout);
    return 0;
}

}  // namespace

int main_command(int argc, char** argv) {
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("vek2sim %s\n", VEK2SIM_VERSION);
        return 0;
    }
    if (argc < 2) return bad_input(std::string("no command given\n") + USAGE);
    if (std::strcmp(argv[1], "run") == 0) return wants_help(argc, argv) ? help(RUN_HELP) : run(argc, argv);
    if (std::strcmp(argv[1], "inspect") == 0)
        return wants_help(argc, argv) ? help(INSPECT_HELP) : inspect(argc, argv);
    if (std::strcmp(argv[1], "serve") == 0)
        return wants_help(argc, argv) ? help(SERVE_HELP) : serve(argc, argv, default_root());
    return bad_input(std::string("unknown command \"") + argv[1] + "\"\n" + USAGE);
}

}  // namespace vek2sim
