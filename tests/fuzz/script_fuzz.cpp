// The script reader: any text is either one message naming the file and line, or a script whose
// run length can be counted. A short script that writes no file is also run against the demo
// scenario, and the world it leaves must save a scenario that loads again.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "host/platform/platform.h"
#include "sim/core/flight_log.h"
#include "sim/core/text.h"
#include "sim/core/world.h"
#include "sim/formats/scenario.h"
#include "sim/formats/script.h"
#include "sim_host.h"

namespace {

constexpr const char* FILE_NAME = "fuzz.script";
// The most steps a script may take to be run as well as read: a few, so that runs stay quick.
constexpr double RUN_STEPS = 100;

[[noreturn]] void finding(const std::string& what, const std::string& text) {
    std::fprintf(stderr, "script_fuzz: %s\n--- text:\n%s---\n", what.c_str(), text.c_str());
    std::abort();
}

// The demo scenario of the simulator folder, read once.
const vek2sim::Scenario& demo() {
    static const vek2sim::Scenario scenario = [] {
        std::string text;
        vek2sim::Scenario s;
        vek2sim::Error error;
        if (!platform::read_file("scenarios\\demo.scn", text) ||
            !vek2sim::parse_scenario("demo.scn", text, s, error))
            std::abort();
        return s;
    }();
    return scenario;
}

// Whether the script is short and leaves the file system alone ("save" writes where it is told).
bool worth_running(const vek2sim::Script& script, double dt) {
    double steps = 0;
    for (const vek2sim::ScriptCommand& c : script.commands) {
        if (c.id() == vek2sim::CommandId::SAVE) return false;
        if (const auto* step = std::get_if<vek2sim::StepArgs>(&c.args))
            steps += static_cast<double>(step->steps);
        if (const auto* wait = std::get_if<vek2sim::WaitArgs>(&c.args))
            steps += vek2sim::steps_for(wait->seconds, dt);
    }
    return steps <= RUN_STEPS;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vek2sim;
    vek2fuzz::SimHost& host = vek2fuzz::sim_host();
    const std::string text = vek2fuzz::input_text(data, size);

    Script script;
    Error error;
    if (!check_text(FILE_NAME, text, error) || !parse_script(FILE_NAME, text, script, error)) {
        if (error.file != FILE_NAME || error.message.empty())
            finding("a message that does not name the file: " + error.text(), text);
        return 0;
    }
    RunSettings settings;
    settings.start_folder = vek2fuzz::sim_folder();
    if (!check_run_length(script, settings.dt, error)) {
        if (error.file != FILE_NAME || error.line <= 0)
            finding("a run-length message that does not name the line: " + error.text(), text);
        return 0;
    }
    if (!worth_running(script, settings.dt)) return 0;

    std::string saved;
    {
        FlightLog log(nullptr);
        World world(log, host.classes, host.bodies);
        if (!load_scenario(world, demo(), error)) std::abort();
        run_script(world, script, settings, error);
        saved = save_scenario(world);
    }
    FlightLog log(nullptr);
    World world(log, host.classes, host.bodies);
    Scenario scenario;
    if (!check_text("saved.scn", saved, error) ||
        !parse_scenario("saved.scn", saved, scenario, error) ||
        !load_scenario(world, scenario, error))
        finding("the save after the run does not load again: " + error.text(),
                text + "--- save:\n" + saved);
    return 0;
}
