// The celestial bodies of the world: what a vessel is landed on or moves about, with its air.
// Bodies stand at fixed global positions and turn about the global y axis, their north pole
// (formats/bodies_table.h reads them from the simulator folder's table). Their air, by height,
// is worked out in sim/core/atmosphere.h.
//
// A body's own axes turn with it: at the start of the simulation they lie along the global axes,
// and after t seconds they have turned by the spin angle w t toward the east, so that the point
// of longitude 0 on the equator (global +x at the start) moves toward +z. Longitude and latitude
// are taken in the body's own axes; a position "relative to the body" is in global axes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/types.h"

namespace vek2sim {

/// How a body's air is worked out from the height above its surface.
enum class AirModel {
    NONE,         ///< no air
    EXPONENTIAL,  ///< density falling by a factor e every scale height; sound speed constant
    US1976,       ///< the US Standard Atmosphere 1976
    MARS,         ///< Mars, by the NASA Glenn Research Center's model
};

/// A body's air: its model and, for the exponential one, its figures.
struct Atmosphere {
    AirModel model = AirModel::NONE;
    double density = 0;       ///< exponential: at the surface, kg/m^3
    double scale_height = 0;  ///< exponential: height over which the density falls by e, m
    double sound_speed = 0;   ///< exponential: m/s
};

/// The air at one height: temperature (K), pressure (Pa), density (kg/m^3), speed of sound (m/s)
/// and dynamic viscosity (Pa s); all 0 where there is no air.
struct AirState {
    double temperature = 0, pressure = 0, density = 0, sound_speed = 0, viscosity = 0;
};

/// A celestial body that vessels are landed on or move about.
struct Body {
    OBJHANDLE handle = nullptr;
    std::string name;
    double radius = 0;             ///< mean radius, metres
    double gm = 0;                 ///< gravitational parameter, m^3/s^2
    VECTOR3 pos{};                 ///< fixed position of its centre in the global frame, metres
    double rotation_period = 0;    ///< sidereal rotation period, s; 0: the body does not turn
    double j2 = 0;                 ///< the second zonal harmonic of its gravity field
    double equatorial_radius = 0;  ///< of its reference ellipsoid, m; 0: a sphere of `radius`
    double flattening = 0;         ///< of its reference ellipsoid; 0: a sphere
    Atmosphere air;                ///< model NONE: no air

    /// How far the body has turned since the simulation began, radians, and its cosine and sine,
    /// as they stand `spin_time` seconds after it began: read by everything that turns longitude
    /// and latitude into a position. A body of a table follows the table's clock (`clock`),
    /// worked out when it is first read at a new time, so that a body that no vessel is near
    /// costs nothing a step; before it moves vessels on worker threads, the world has those
    /// that they are on worked out (fresh_spin), and so no two threads work one out at once.
    mutable double spin = 0, spin_cos = 1, spin_sin = 0, spin_time = 0;
    const double* clock = nullptr;  ///< the table's time, s; null: as set_spin last set it
};

/// The body's spin rate, rad/s (0 for a body that does not turn).
double spin_rate(const Body& body);

/// Sets the body's spin for `t` seconds after the simulation began.
void set_spin(const Body& body, double t);

/// Brings the body's spin up to its table's clock, where it has fallen behind.
inline void fresh_spin(const Body& body) {
    if (body.clock && *body.clock != body.spin_time) set_spin(body, *body.clock);
}

/// A vector in the body's own axes turned into global axes at the body's present spin, and back.
VECTOR3 to_global_axes(const Body& body, const VECTOR3& own);
VECTOR3 to_body_axes(const Body& body, const VECTOR3& global);

/// A rotation matrix from some frame to the body's own axes turned into one to global axes at
/// the body's present spin, and back.
MATRIX3 global_axes(const Body& body, const MATRIX3& own);
MATRIX3 body_axes(const Body& body, const MATRIX3& global);

/// The body's angular velocity in global axes, rad/s: about the y axis, turning x toward z.
VECTOR3 spin_vector(const Body& body);

/// The velocity of the ground (and of the air) at `r` (relative to the body's centre, global
/// axes) as it turns with the body, m/s.
VECTOR3 ground_velocity(const Body& body, const VECTOR3& r);

/// The air at `height` metres above the body's surface (nothing where it has no air); the
/// exponential model gives no temperature or pressure.
AirState air_at(const Body& body, double height);

/// The air density at `height` metres above the body's surface, kg/m^3 (0 for an airless body):
/// air_at's, at less cost, for every step of a vessel in air.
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
            bodies_.back()->clock = &time_;
            set_spin(*bodies_.back(), time_);
        }
    }
    BodyTable(const BodyTable&) = delete;
    BodyTable& operator=(const BodyTable&) = delete;
    /// The body of that name (ASCII case ignored), or null.
    const Body* named(std::string_view name) const;
    /// The body with that handle, or null.
    const Body* of(OBJHANDLE h) const;
    /// The body a vessel is put on when nothing else is said: the table's first.
    const Body* default_body() const { return bodies_.front().get(); }
    /// Turns every body to where it is `t` seconds after the simulation began (each worked out
    /// when next read).
    void set_time(double t) { time_ = t; }

private:
    double time_ = 0;  ///< s since the simulation began
    // Each body stays where it is for the world's life: vessels hold its address.
    std::vector<std::unique_ptr<Body>> bodies_;
};

}  // namespace vek2sim
