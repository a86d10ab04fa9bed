// The celestial bodies of the simulator, read from the table "config\bodies.cfg" of the
// simulator folder. One "body = ..." line each, '#' or ';' starting a comment line:
//
//   body = NAME RADIUS GM X Y Z [GROUP ...]
//
// RADIUS the mean radius (m), GM the gravitational parameter (m^3/s^2), X Y Z the fixed position
// of its centre in the global frame (m). Then any of these groups, in any order, each at most
// once, their words in any letter case:
//   rotation PERIOD        the sidereal rotation period, s, above 0 (toward the east: a
//                          retrograde body is not taken); without it the body does not turn
//   j2 J2                  the second zonal harmonic of its gravity field, -0.5 to 0.5
//   ellipsoid A F          the reference ellipsoid: equatorial radius A (m) and flattening F, 0 to
//                          below 1, its radii holding the mean radius between them;
//   ellipsoid wgs84        6,378,137 m and 1/298.257223563; without one the body is a sphere
//   atmosphere us1976      the US Standard Atmosphere 1976
//   atmosphere mars        the NASA Glenn Research Center's Mars model
//   atmosphere exponential DENSITY SCALE_HEIGHT SOUND_SPEED
//                          air falling off exponentially from DENSITY at the surface (kg/m^3,
//                          0 or more) with SCALE_HEIGHT (m), sound at SOUND_SPEED (m/s)
//                          throughout; "atmosphere DENSITY SCALE_HEIGHT SOUND_SPEED", the older
//                          form, means the same. Without an atmosphere the body has no air.
// The first body is the default: the one a vessel is put on when nothing else is said.
#pragma once

#include <string>
#include <vector>

#include "sim/core/bodies.h"
#include "sim/core/error.h"

namespace vek2sim {

/// The host name of the bodies table in the simulator folder.
inline constexpr const char* BODIES_FILE = "config\\bodies.cfg";

/// Reads a bodies table (`text`, named `file` in messages) into `out`; false with the line at
/// fault in `error` for a line that is not a body, a repeated name, a radius or GM not above 0,
/// a word that begins no group, a group given twice, a number missing or out of its range, or a
/// table without a body.
bool parse_bodies(const std::string& file, const std::string& text, std::vector<Body>& out,
                  Error& error);

/// Reads the bodies table of the simulator folder (the working folder); false with the reason.
bool load_bodies(std::vector<Body>& out, Error& error);

}  // namespace vek2sim
