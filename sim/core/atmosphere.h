// The air of the bodies by height: the models that air_at and air_density (sim/core/bodies.h)
// work out for a body's AirModel, each at a geometric height in metres above the body's surface
// (its sea level or datum). The density alone is the cheap part that every step of a vessel in
// air asks for; the whole state adds the temperature, the speed of sound and the viscosity.
#pragma once

#include "sim/core/bodies.h"

namespace vek2sim {

/// The US Standard Atmosphere 1976 at `height` m above sea level: its seven layers up to 86 km,
/// then a fit to its table up to 1,000 km and beyond; below sea level its first layer down to
/// -5 km, and the air of -5 km deeper still.
AirState us1976_air(double height);
/// The density of us1976_air, kg/m^3.
double us1976_density(double height);

/// The air of Mars at `height` m above its datum: the NASA Glenn Research Center's model, its
/// temperature held at 100 K above some 67 km; below the datum its formulas down to -10 km, and
/// the air of -10 km deeper still.
AirState mars_air(double height);
/// The density of mars_air, kg/m^3.
double mars_density(double height);

}  // namespace vek2sim
