// The vessel's lines in a scenario block: the three moving parts and the engines-armed switch,
// then the crew's UMMUCREW lines, which the crew manager writes and reads.
//
//   GEAR status position      "%d %0.4f"; likewise RAMP and LAND
//   ENGINESTART value         "%d " (one blank after the number)
//
// A key is recognised by the start of the line, letter case ignored, with nothing required
// after it; the values are read from the text right after the key and taken as they are. A read
// that stops early keeps what it had read: "GEAR 3" sets the status only.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "host/ascii.h"
#include "vessel/crew_setup.h"
#include "vessel/scenario_numbers.h"
#include "vessel/vek2.h"

namespace {

// One moving part's line.
struct DoorLine {
    const char* key;
    DoorStatus VEK2::*status;
    double VEK2::*proc;
    unsigned animation::Vek2Animations::*anim;
    double (*shown)(double proc);  ///< the animation state that shows the part at `proc`
};

constexpr double as_it_is(double proc) {
    return proc;
}

// In the order in which they are written.
// clang-format off
constexpr DoorLine DOOR_LINES[] = {
    {"GEAR", &VEK2::gear_status, &VEK2::gear_proc, &animation::Vek2Animations::anim_gear, gear_animation_state},
    {"RAMP", &VEK2::ramp_status, &VEK2::ramp_proc, &animation::Vek2Animations::anim_ramp, as_it_is},
    {"LAND", &VEK2::land_status, &VEK2::land_proc, &animation::Vek2Animations::anim_land, as_it_is},
};
// clang-format on
constexpr const char* ENGINE_KEY = "ENGINESTART";

// Room for any int and any double written with "%0.4f" (up to 309 digits before the point), so
// that no value is ever cut.
constexpr std::size_t VALUE_SIZE = 400;

// The text after `key` when `line` begins with it (ASCII letter case ignored), else null.
const char* after_key(const char* line, const char* key) {
    return ascii::starts_with_ignoring_case(line, key) ? line + std::strlen(key) : nullptr;
}

// Reads the line when it is one of the vessel's own; any other line changes nothing.
void read_own_line(VEK2& v, const char* line) {
    for (const DoorLine& d : DOOR_LINES) {
        if (const char* values = after_key(line, d.key)) {
            vek2_scenario::scan_int_double(values, v.*d.status, v.*d.proc);
            return;
        }
    }
    if (const char* values = after_key(line, ENGINE_KEY))
        vek2_scenario::scan_int(values, v.engine_on);
}

}  // namespace

void VEK2::clbkSaveState(FILEHANDLE scn) {
    SaveDefaultState(scn);
    char value[VALUE_SIZE];
    for (const DoorLine& d : DOOR_LINES) {
        std::snprintf(value, sizeof value, "%d %0.4f", this->*d.status, this->*d.proc);
        oapiWriteScenario_string(scn, d.key, value);
    }
    std::snprintf(value, sizeof value, "%d ", engine_on);
    oapiWriteScenario_string(scn, ENGINE_KEY, value);
    crew.save_scenario(scn);  // the crew's lines come last
}

void VEK2::clbkLoadStateEx(FILEHANDLE scn, void* status) {
    char* line;
    while (oapiReadScenario_nextline(scn, line)) {
        // The crew manager has the first look; a crew line it takes goes no further.
        if (crew.load_scenario_line(line) == 1) continue;
        read_own_line(*this, line);
        // Every line goes on to the simulator, the vessel's own included; it passes over keys
        // that it does not read itself.
        ParseScenarioLineEx(line, status);
    }
    for (const DoorLine& d : DOOR_LINES) SetAnimation(animations.*d.anim, d.shown(this->*d.proc));
    // The airlock goes with the ramp, as the ramp key keeps it: a scenario saved with the ramp
    // open or opening comes back with the airlock open. Set-up left it closed.
    if (ramp_status == DOOR_OPEN || ramp_status == DOOR_OPENING) {
        const vek2_crew::AirlockBox& b = vek2_crew::AIRLOCK_BOX;
        crew.define_airlock(vek2_crew::AIRLOCK_OPEN, b.x1, b.x2, b.y1, b.y2, b.z1, b.z2);
    }
}
