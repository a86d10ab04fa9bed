// The class configuration reader (config\vessels\CLASS.cfg): any text is either one message or a
// class whose vessels can be made, docked at their first port, stepped and saved, and whose save
// loads again.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "host/platform/platform.h"
#include "sim/core/docking.h"
#include "sim/core/flight_log.h"
#include "sim/core/text.h"
#include "sim/core/vecmath.h"
#include "sim/core/world.h"
#include "sim/formats/class_config.h"
#include "sim/formats/scenario.h"
#include "sim_host.h"

namespace {

// The scenario text below spells this name out as the class of both vessels, so the name, the file
// path and that text have to change together.
constexpr const char* CLASS_NAME = "Fuzzed";
constexpr const char* CLASS_FILE = "config\\vessels\\Fuzzed.cfg";

// Prints the input before aborting, so that a failure can be read from the log alone.
[[noreturn]] void finding(const std::string& what, const std::string& text) {
    std::fprintf(stderr, "class_config_fuzz: %s\n--- text:\n%s---\n", what.c_str(), text.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vek2sim;
    vek2fuzz::SimHost& host = vek2fuzz::sim_host();
    Error error;

    const std::string text = vek2fuzz::input_text(data, size);
    if (!platform::write_file(CLASS_FILE, text)) std::abort();
    // A fresh registry for each input, so no class loaded for an earlier one carries over; both
    // worlds below share it.
    ClassRegistry classes;
    const VesselClass* vc = classes.load(CLASS_NAME, error);
    if (!vc) {
        if (error.empty()) finding("no class and no message", text);
        return 0;
    }
    for (const DockPort& port : vc->dock_ports) {
        // The comparisons are negated so that a NaN length also counts as a finding: NaN < 1e-9 is
        // false.
        if (!(std::abs(length(port.dir) - 1) < 1e-9) || !(std::abs(length(port.rot) - 1) < 1e-9))
            finding("a docking port whose direction or reference is not a unit vector", text);
    }

    // Declared outside the block because the text has to outlive the first world, which is
    // destroyed before the second is built.
    std::string saved;
    {
        FlightLog log(nullptr);
        World world(log, classes, host.bodies);
        Scenario two;
        Error load_error;
        if (!parse_scenario("two.scn", "vessel A Fuzzed\nend\nvessel B Fuzzed\nend\n", two,
                            load_error))
            std::abort();
        // A class whose module is not a vessel module stops here with its message.
        if (!load_scenario(world, two, load_error)) return 0;
        Vessel* a = world.find("A");
        Vessel* b = world.find("B");
        if (!a || !b) finding("a vessel of the scenario is missing", text);
        // The result is not checked: a refused docking is no finding, and the vessels are stepped
        // and saved either way.
        if (!a->def.docks.empty()) dock(world, *a, 0, *b, 0, error);
        for (int i = 0; i < 3; ++i) world.step(0.05);
        saved = save_scenario(world);
    }
    FlightLog log(nullptr);
    World world(log, classes, host.bodies);
    Scenario scenario;
    Error load_error;
    // The checks run in this order and stop at the first failure, so load_error holds the message
    // of the stage that failed.
    if (!check_text("saved.scn", saved, load_error) ||
        !parse_scenario("saved.scn", saved, scenario, load_error) ||
        !load_scenario(world, scenario, load_error))
        finding("the save does not load again: " + load_error.text(), text + "--- save:\n" + saved);
    return 0;
}
