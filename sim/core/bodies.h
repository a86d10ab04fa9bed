// The celestial bodies of the world: what a vessel is landed on or moves about, with its air.
// Bodies stand at fixed global positions and do not turn (formats/bodies_table.h reads them from
// the simulator folder's table).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/types.h"

namespace vek2sim {

/// A body's air: density falling off exponentially with height above the surface.
struct Atmosphere {
    double density = 0;       ///< at the surface, kg/m^3; 0 for an airless body
    double scale_height = 0;  ///< height over which the density falls by a factor e, metres
    double sound_speed = 0;   ///< m/s
};

/// A celestial body that vessels are landed on or move about.
struct Body {
    OBJHANDLE handle = nullptr;
    std::string name;
    double radius = 0;  ///< mean radius, metres
    double gm = 0;      ///< gravitational parameter, m^3/s^2
    VECTOR3 pos{};      ///< fixed position of its centre in the global frame, metres
    Atmosphere air;     ///< density 0: no air
};

/// The air density at `height` metres above the body's surface, kg/m^3 (0 for an airless body).
double air_density(const Body& body, double height);

/// The world's bodies, each with a handle of its own; the first is the default body.
class BodyTable {
public:
    /// The bodies `bodies` (at least one), handles given out by `new_handle`.
    template <class NewHandle>
    BodyTable(const std::vector<Body>& bodies, NewHandle new_handle) {
        for (const Body& b : bodies) {
            bodies_.push_back(std::make_unique<Body>(b));
            bodies_.back()->handle = new_handle();
        }
    }
    /// The body of that name (ASCII case ignored), or null.
    const Body* named(std::string_view name) const;
    /// The body with that handle, or null.
    const Body* of(OBJHANDLE h) const;
    /// The body a vessel is put on when nothing else is said: the table's first.
    const Body* default_body() const { return bodies_.front().get(); }

private:
    // Each body stays where it is for the world's life: vessels hold its address.
    std::vector<std::unique_ptr<Body>> bodies_;
};

}  // namespace vek2sim
