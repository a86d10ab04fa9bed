// The scenario reader with the VEK2 module loaded: any text is either one message naming the
// file (and line), or a world that steps, and whose save loads again into a fresh world with the
// same vessels, crew and focus.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "sim/core/flight_log.h"
#include "sim/core/text.h"
#include "sim/core/world.h"
#include "sim/formats/scenario.h"
#include "sim_host.h"

namespace {

constexpr const char* FILE_NAME = "fuzz.scn";
constexpr int STEPS = 4;
constexpr double STEP = 0.05;  // s

// A fault of the reader: said on standard error (seen when the input is run again by hand),
// then stopped so that libFuzzer keeps the input.
[[noreturn]] void finding(const std::string& what, const std::string& text) {
    std::fprintf(stderr, "scenario_fuzz: %s\n--- text:\n%s---\n", what.c_str(), text.c_str());
    std::abort();
}

// The lines of a save that say who is where: the vessel lines, the crew lines of each block and
// the focus. Loading a save and saving it again keeps them all (nobody lost or added).
std::string who_is_where(const std::string& saved) {
    std::string out;
    for (const auto& [line, number] : vek2sim::content_lines(saved, "#")) {
        (void)number;
        if (line.rfind("vessel ", 0) == 0 || line.rfind("UMMUCREW", 0) == 0 ||
            line.rfind("focus ", 0) == 0)
            out += line + "\n";
    }
    return out;
}

// Reads and loads `text` into `world`; false with the reader's message.
bool load(vek2sim::World& world, const std::string& text, vek2sim::Error& error) {
    vek2sim::Scenario scenario;
    return vek2sim::check_text(FILE_NAME, text, error) &&
           vek2sim::parse_scenario(FILE_NAME, text, scenario, error) &&
           vek2sim::load_scenario(world, scenario, error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vek2sim;
    vek2fuzz::SimHost& host = vek2fuzz::sim_host();
    const std::string text = vek2fuzz::input_text(data, size);

    std::string saved;
    {
        FlightLog log(nullptr);
        World world(log, host.classes, host.bodies);
        Error error;
        if (!load(world, text, error)) {
            if (error.file != FILE_NAME || error.message.empty())
                finding("a message that does not name the file: " + error.text(), text);
            return 0;
        }
        for (int i = 0; i < STEPS; ++i) world.step(STEP);
        saved = save_scenario(world);
    }
    FlightLog log(nullptr);
    World world(log, host.classes, host.bodies);
    Error error;
    if (!load(world, saved, error)) finding("the save does not load again: " + error.text(), saved);
    const std::string again = save_scenario(world);
    if (who_is_where(again) != who_is_where(saved))
        finding("loaded and saved again, the vessels or their crew differ",
                saved + "--- saved again:\n" + again);
    return 0;
}
