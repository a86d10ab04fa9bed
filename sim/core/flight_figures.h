// A vessel's flight figures as a pilot reads them: where it is above the ground, how it moves,
// how it is turned and what it weighs. The `state` event, `expect state` and the telemetry all
// read them from here.
//
// The local horizon frame is that of the point of the body's surface under the vessel: "up"
// from the body's centre through the vessel, "north" toward the body's north pole (global +y)
// along the surface, "east" at right angles to both (on the body's equator, +z of the global
// frame at longitude 0). Over a pole, north is the way the meridian of longitude 0 goes on over
// the pole (global -x over the north pole). Bodies do not turn, so speeds relative to the body
// are speeds over the ground.
#pragma once

#include <string>

#include "sim/core/vessel.h"

namespace vek2sim {

/// What a vessel's figures say at one moment.
struct FlightFigures {
    FlightStatus status = LANDED;
    double alt = 0;  ///< metres above the body's surface: distance from its centre minus its radius
    double vs = 0;   ///< vertical speed, m/s, up positive
    double hs = 0;   ///< ground speed along the local horizontal, m/s, 0 or more
    double pitch = 0;  ///< degrees of the forward axis above the horizon, -90 to 90
    double bank =
        0;  ///< degrees turned about the forward axis, right side down positive, -180 to 180
    double hdg = 0;   ///< degrees of the forward axis from north toward east, 0 to 360 (0 when
                      ///< straight up or down)
    double mass = 0;  ///< empty mass and propellant, kg
    double prop = 0;  ///< propellant in all tanks, kg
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
