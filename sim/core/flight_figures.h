// A vessel's flight figures as a pilot reads them: where it is above the ground, how it moves,
// how it is turned and what it weighs. The `state` event, `expect state` and the telemetry all
// read them from here.
//
// The local horizon frame is that of the point of the body's surface under the vessel
// (geodesy.h), worked in the body's own axes: "up" along the surface's normal through the
// vessel (from the centre on a sphere, the ellipsoid's normal where the body has one), "north"
// toward the body's north pole along the surface, "east" at right angles to both. Over a pole,
// north is the way the meridian of longitude 0 goes on over the pole. Speeds are relative to the
// ground as it turns with the body, and the air with it.
#pragma once

#include <string>

#include "sim/core/vessel.h"

namespace vek2sim {

/// What a vessel's figures say at one moment.
struct FlightFigures {
    FlightStatus status = LANDED;
    double alt = 0;    ///< height of the origin over the surface, m (geodetic on an ellipsoid)
    double agl = 0;    ///< height of the lowest touchdown point over the surface, m, 0 or more
    double vs = 0;     ///< vertical speed relative to the ground, m/s, up positive (0 landed)
    double hs = 0;     ///< speed over the ground along the local horizontal, m/s, 0 or more
    double pitch = 0;  ///< degrees of the forward axis above the horizon, -90 to 90
    double bank =
        0;  ///< degrees turned about the forward axis, right side down positive, -180 to 180
    double hdg = 0;   ///< degrees of the forward axis from north toward east, 0 to 360 (0 when
                      ///< straight up or down)
    double mass = 0;  ///< empty mass and propellant, kg
    double prop = 0;  ///< propellant in all tanks, kg
    // Not in the state line; the telemetry writes them.
    double rho = 0;   ///< air density at the origin's height, kg/m^3 (0 where there is no air)
    double mach = 0;  ///< speed through the turning air over the local speed of sound (0 no air)
};

/// The figures of `v` as it stands now.
FlightFigures flight_figures(const Vessel& v);

/// One figure as the state line writes it: its name, the decimals it is printed with and where
/// it is kept. `expect state VESSEL FIELD = VALUE` holds within one unit of the last decimal.
struct FigureField {
    const char* name;
    int decimals;
    double FlightFigures::*value;
    bool angle;  ///< a heading: differences are taken the short way round the circle
};

/// The figures after the status, in the state line's order.
const FigureField* figure_fields(int& count);

/// A figure with `decimals` decimals; a figure that rounds to 0 prints without a sign.
std::string figure_text(double value, int decimals);

/// A figure of `f` as the state line and the telemetry write it.
std::string figure_text(const FigureField& field, const FlightFigures& f);

/// "landed" or "flying".
const char* status_name(FlightStatus status);

/// The state line after the event name: "NAME landed alt=2.0 vs=0.00 ...".
std::string state_text(const Vessel& v, const FlightFigures& f);

}  // namespace vek2sim
