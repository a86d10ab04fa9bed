// The install warning on the simulator's debug line: a crew system that could not be set up says
// so on every step; an outdated crew add-on is reported for 20 s of system time after set-up.
#include <cmath>
#include <cstdio>

#include "crew/crew_data.h"
#include "crew/crew_manager.h"

namespace crew {
namespace {

// The debug line's size, characters with the terminator.
constexpr std::size_t DEBUG_LINE_SIZE = 256;

// While more than this many seconds remain, the line alternates in cycles of the system clock:
// the requirement for the first 10 s of every 15, the outdated text for the other 5.
constexpr double BLINK_SECONDS = 5.0;
constexpr double CYCLE_SECONDS = 15.0;
constexpr double REQUIREMENT_SECONDS = 10.0;
// In the last seconds the outdated text blinks: shown for 0.75 s of every second.
constexpr double BLINK_PERIOD = 1.0;
constexpr double BLINK_SHOWN = 0.75;

constexpr double WARNING_OVER = -1.0;

}  // namespace

void CrewManager::show_install_warning(const char* addon_name) {
    char* line = oapiDebugString();
    if (line == nullptr) return;
    const char* name = addon_name != nullptr ? addon_name : "";
    if (!set_up()) {
        std::snprintf(line, DEBUG_LINE_SIZE,
                      "%s ERROR UMMU 2.0 not properly initialised in your code.", name);
        return;
    }
    if (warn_until <= 0) return;
    const double now = oapiGetSysTime();
    const double rem = warn_until - now;
    // The seconds left are shown rounded, as a single-precision value.
    const double shown = static_cast<float>(rem);
    if (rem > BLINK_SECONDS) {
        if (std::fmod(now, CYCLE_SECONDS) < REQUIREMENT_SECONDS)
            std::snprintf(line, DEBUG_LINE_SIZE,
                          "%s require \"Universal MMU\" ver 2.0 or higher. Download at %s (%0.0f)",
                          name, ADDON_DOWNLOAD_ADDRESS, shown);
        else
            std::snprintf(line, DEBUG_LINE_SIZE, "Your version of UMMU is outdated (%0.0f)", shown);
    } else if (std::fmod(now, BLINK_PERIOD) < BLINK_SHOWN) {
        std::snprintf(line, DEBUG_LINE_SIZE, "Your version of UMMU is outdated (%0.0f)", shown);
    } else {
        line[0] = '\0';
    }
    if (warn_until < now) {
        line[0] = '\0';
        warn_until = WARNING_OVER;
    }
}

}  // namespace crew
