#include "sim/app/cli.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "host/platform/platform.h"
#include "sim/app/arguments.h"
#include "sim/app/inspect.h"
#include "sim/app/serve.h"
#include "sim/app/session.h"
#include "sim/core/constants.h"
#include "sim/core/paths.h"
#include "sim/core/text.h"
#include "sim/core/worker_pool.h"
#include "sim/core/world.h"
#include "sim/formats/scenario.h"
#include "sim/formats/script.h"
#include "sim/formats/telemetry.h"
#include "sim/formats/warnings.h"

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
    "                 added, and runs the script of the same name there (NAME.script) when\n"
    "                 there is one and no --script is given. A scenario named by its path\n"
    "                 is your own file: it runs only the script that --script names.\n"
    "                 Without a scenario, the demo scenario and its script run.\n"
    "  --root DIR     the simulator folder (default: %s)\n"
    "  --script FILE  commands to run between the steps, in place of the scenario's own;\n"
    "                 without a script the run takes 10 s\n"
    "  --dt SECONDS   step length, default %g, at most 10\n"
    "  --save FILE    writes the scenario when the run ends\n"
    "  --no-sound     leaves the sound add-on out\n"
    "  --telemetry FILE  writes a CSV of every vessel's flight figures, main, retro and hover\n"
    "                 levels, air density and Mach number (header t,vessel,status,alt,vs,hs,\n"
    "                 pitch,bank,hdg,mass,prop,main,retro,hover,agl,rho,mach), one row per\n"
    "                 vessel every --every seconds\n"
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

int bad_input(const std::string& message) {
    return vek2sim::bad_input(Error(message));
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

int run(int argc, char** argv) {
    RunArgs args;
    Error error;
    if (!parse_run_args(argc, argv, args, error)) return bad_input(error.text() + "\n" + USAGE);

    Session session(args.root, default_root());
    const std::string& start = session.start();

    // Find and read every input before anything is loaded, so bad input stops the run at once.
    const std::string script_path = args.script.empty() ? session.scenario_script(args.scenario)
                                                        : from_start(start, args.script);
    if (!session.read_scenario(args.scenario, error)) return bad_input(error.text());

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
    // A save that cannot be written is bad input now, not after the whole run has flown.
    if (std::string reason; !save_path.empty() && !check_writable(save_path, reason))
        return bad_input(save_path + ": cannot write the scenario: " + reason);
    Telemetry telemetry;
    const std::string telemetry_path =
        args.telemetry.empty() ? std::string() : from_start(start, args.telemetry);
    if (!telemetry_path.empty() &&
        !telemetry.open(telemetry_path, args.every > 0 ? args.every : DEFAULT_TELEMETRY_EVERY))
        return bad_input(telemetry_path + ": cannot write the telemetry: " + telemetry.failure());

    if (!session.enter(error)) return bad_input(error.text());

    // Warnings wait until the scenario has loaded (the script was read before), so that bad
    // input gets its one message and nothing else.
    WarningHold warnings;
    // The sound add-on is optional: a vessel plays silently without it.
    if (args.sound) {
        session.load_sound();
        if (!session.sound_warning().empty()) warn(session.sound_warning());
    }

    int status = 0;
    FlightLog log(stdout);
    World world(log, session.classes(), session.bodies());
    world.set_threads(args.threads);
    if (!load_scenario(world, session.scenario(), error)) {
        status = bad_input(error.text());
    } else {
        // A step walks every vessel's records; for a large world, the records in large pages
        // keep the processor from looking their addresses up again and again. Making them
        // copies the heap, some tens of microseconds a vessel: it is left to the system's
        // background conversion, so that neither the run's start nor its exit waits for it.
        platform::offer_heap_for_large_pages();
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
    if (!telemetry.close() && status != 2)
        status = bad_input(telemetry_path + ": cannot write the telemetry: " + telemetry.failure());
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
            return bad_input("unknown option " + shown(arg) + "\n" + USAGE);
        } else if (class_name.empty()) {
            class_name = arg;
        } else {
            return bad_input("inspect takes one class\n" + std::string(USAGE));
        }
    }
    if (class_name.empty()) return bad_input("inspect needs a class\n" + std::string(USAGE));
    Session session(root_arg, default_root());
    Error error;
    if (!session.enter(error)) return bad_input(error.text());
    FlightLog log(nullptr);  // standard output carries the JSON alone
    World world(log, session.classes(), session.bodies());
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
    if (std::strcmp(argv[1], "run") == 0)
        return wants_help(argc, argv) ? help(RUN_HELP) : run(argc, argv);
    if (std::strcmp(argv[1], "inspect") == 0)
        return wants_help(argc, argv) ? help(INSPECT_HELP) : inspect(argc, argv);
    if (std::strcmp(argv[1], "serve") == 0)
        return wants_help(argc, argv) ? help(SERVE_HELP) : serve(argc, argv, default_root());
    return bad_input("unknown command \"" + shown(argv[1]) + "\"\n" + USAGE);
}

}  // namespace vek2sim
