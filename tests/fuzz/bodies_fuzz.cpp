// The bodies table (config\bodies.cfg): any text is either a table or one message naming the
// line at fault; a table it takes gives bodies that a world can be made of, with finite air.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "sim/core/bodies.h"
#include "sim/core/flight_log.h"
#include "sim/core/world.h"
#include "sim/formats/bodies_table.h"
#include "sim/formats/class_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vek2sim;
    const std::string text = vek2fuzz::input_text(data, size);
    std::vector<Body> bodies;
    Error error;
    if (!parse_bodies("bodies.cfg", text, bodies, error)) {
        // The reader's one message names the file.
        if (error.text().rfind("bodies.cfg:", 0) != 0) std::abort();
        return 0;
    }
    if (bodies.empty()) std::abort();
    for (const Body& b : bodies) {
        if (!(b.radius > 0) || !(b.gm > 0)) std::abort();
        for (double height : {-1e4, -1.0, 0.0, 1000.0, 90e3, 1e9}) {
            const AirState air = air_at(b, height);
            for (double figure :
                 {air.temperature, air.pressure, air.density, air.sound_speed, air.viscosity})
                if (!std::isfinite(figure) || figure < 0) std::abort();
            // The fast density is the whole state's (to rounding).
            if (!(std::fabs(air_density(b, height) - air.density) <= 1e-12 * air.density))
                std::abort();
        }
    }
    FlightLog log(nullptr);
    ClassRegistry classes;
    World world(log, classes, bodies);
    if (world.bodies().default_body()->name != bodies.front().name) std::abort();
    for (const Body& b : bodies)
        if (!world.bodies().named(b.name)) std::abort();
    return 0;
}
