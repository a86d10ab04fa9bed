// The crew add-on's version file "meshes\UMmu\ver.dtf": the input is the whole file. A crew
// manager sets up, reads the version from the first line and, when it is below 2.0, shows the
// install warning on the debug line for 20 s of system time.
//
// Whatever the file holds, the version is a number (never NaN or infinite), read once and kept,
// the manager is outdated exactly when it is below 2.0, and the debug line stays within its 256
// characters.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "crew_fuzz_world.h"

namespace {

using crewfuzz::check;

constexpr std::size_t DEBUG_LINE_SIZE = 256;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    crewfuzz::Setup& s = crewfuzz::setup();
    s.write(platform::native_path(crew::ADDON_VERSION_FILE),
            std::string(reinterpret_cast<const char*>(data), size));
    {
        crewfuzz::World w;
        const float version = crew::CrewManager::addon_version();
        check(std::isfinite(version), "the version is a finite number");
        check(crew::CrewManager::addon_version() == version, "the version is kept");

        crewfuzz::Ship& ship = w.set_up_ship("Ship", 8);
        check(ship.crew.addon_outdated == (version < crew::REQUIRED_ADDON_VERSION ? 1 : 0),
              "outdated exactly below 2.0");
        // The warning through its 20 s and past them: system times in each of its phases.
        char* line = oapiDebugString();
        for (double t : {0.0, 3.0, 11.0, 14.5, 15.5, 16.2, 16.9, 19.5, 19.9, 20.5}) {
            w.world->step(t - oapiGetSysTime());
            std::memset(line, 'x', DEBUG_LINE_SIZE - 1);
            line[DEBUG_LINE_SIZE - 1] = '\0';
            ship.crew.show_install_warning("VEK2");
            check(std::memchr(line, '\0', DEBUG_LINE_SIZE) != nullptr,
                  "the debug line within its 256 characters");
            check(line[0] != 'x' || t > 0 || !ship.crew.addon_outdated,
                  "an outdated add-on is reported at once");
        }
        check(ship.crew.warn_until <= 0, "the warning is over after 20 s");
    }
    // The next input finds the shipped version again unless it writes its own.
    s.write(platform::native_path(crew::ADDON_VERSION_FILE), "2.0\n");
    return 0;
}
