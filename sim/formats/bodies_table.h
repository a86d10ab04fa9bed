// The celestial bodies of the simulator, read from the table "config\bodies.cfg" of the
// simulator folder. One "body = ..." line each, '#' or ';' starting a comment line:
//
//   body = NAME RADIUS GM X Y Z [atmosphere DENSITY SCALE_HEIGHT SOUND_SPEED]
//
// RADIUS the mean radius (m), GM the gravitational parameter (m^3/s^2), X Y Z the fixed position
// of its centre in the global frame (m); an atmosphere falls off exponentially from DENSITY at
// the surface (kg/m^3) with SCALE_HEIGHT (m), and sound travels at SOUND_SPEED (m/s) throughout.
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
/// fault in `error` for a line that is not a body, a repeated name, a radius
/// or GM not above 0, or a table without a body.
bool parse_bodies(const std::string& file, const std::string& text, std::vector<Body>& out,
                  Error& error);

/// Reads the bodies table of the simulator folder (the working folder); false with the reason.
bool load_bodies(std::vector<Body>& out, Error& error);

}  // namespace vek2sim
