#include "sim/core/flight_figures.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "sim/core/bodies.h"
#include "sim/core/geodesy.h"
#include "sim/core/physics.h"
#include "sim/core/text.h"
#include "sim/core/vecmath.h"

namespace vek2sim {

namespace {

// A figure in degrees from radians.
double degrees(double radians) {
    return radians / DEG;
}

}  // namespace

FlightFigures flight_figures(const Vessel& v) {
    FlightFigures f;
    // On the ground is landed to a pilot, resting or still settling on its springs.
    f.status = v.status == LANDED || v.contact ? LANDED : FLYING;
    f.mass = vessel_mass(v);
    for (const Propellant& p : v.def.propellants) f.prop += p.mass;
    if (!v.body) return f;
    const Body& body = *v.body;

    // Everything is worked in the body's own axes, where longitude and latitude stand still.
    const VECTOR3 pos = relative_position(v);
    const MATRIX3 R = global_rotation(v);
    const Geodetic g = geodetic(body, to_body_axes(body, pos));
    f.alt = g.height;
    // The lowest touchdown point; one pressed into the ground reads 0.
    double lowest = 0;
    for (int i = 0; i < 3; ++i) {
        const VECTOR3 point = add(pos, mul(R, v.def.touchdown[i]));
        const double h = height_above_surface(body, to_body_axes(body, point));
        lowest = i == 0 ? h : std::min(lowest, h);
    }
    f.agl = lowest > 0 ? lowest : 0.0;
    const Horizon hz = horizon(g.lon, g.lat);

    // A landed vessel moves with the ground; one in flight, relative to it, as the ground and
    // its air turn with the body.
    double airspeed = 0;
    if (v.status != LANDED) {
        const VECTOR3 vel =
            to_body_axes(body, sub(relative_velocity(v), ground_velocity(body, pos)));
        f.vs = dot(vel, hz.up);
        f.hs = std::hypot(dot(vel, hz.north), dot(vel, hz.east));
        airspeed = length(vel);
    }
    const AirState air = air_at(body, f.alt);
    f.rho = air.density;
    f.mach = air.density > 0 && air.sound_speed > 0 ? airspeed / air.sound_speed : 0.0;

    const MATRIX3 own = rotation_to_body_axes(body, R);
    const VECTOR3 right = _V(own.m11, own.m21, own.m31);
    const VECTOR3 top = _V(own.m12, own.m22, own.m32);
    const VECTOR3 forward = _V(own.m13, own.m23, own.m33);
    const double fu = dot(forward, hz.up);
    f.pitch = degrees(std::asin(fu > 1 ? 1 : (fu < -1 ? -1 : fu)));
    // Bank: how far the right side has gone down, seen along the forward axis.
    f.bank = degrees(std::atan2(-dot(right, hz.up), dot(top, hz.up)));
    const double n = dot(forward, hz.north), e = dot(forward, hz.east);
    f.hdg = n * n + e * e > 1e-24 ? degrees(std::atan2(e, n)) : 0;
    if (f.hdg < 0) f.hdg += 360;
    return f;
}

const FigureField* figure_fields(int& count) {
    // Decimals that a reader follows: a tenth of a metre (a centimetre for the touchdown
    // points' height, which a landing comes down to), a centimetre per second, a tenth of a
    // degree, a tenth of a kilogram.
    static const FigureField FIELDS[] = {
        {"alt", 1, &FlightFigures::alt, false},     {"agl", 2, &FlightFigures::agl, false},
        {"vs", 2, &FlightFigures::vs, false},       {"hs", 2, &FlightFigures::hs, false},
        {"pitch", 1, &FlightFigures::pitch, false}, {"bank", 1, &FlightFigures::bank, false},
        {"hdg", 1, &FlightFigures::hdg, true},      {"mass", 1, &FlightFigures::mass, false},
        {"prop", 1, &FlightFigures::prop, false},
    };
    count = static_cast<int>(sizeof FIELDS / sizeof FIELDS[0]);
    return FIELDS;
}

std::string figure_text(double value, int decimals) {
    const double unit = std::pow(10.0, -decimals);
    if (std::fabs(value) < unit / 2) value = 0;
    // The digits printf's "%.*f" gives, without its cost: both round the exact binary value.
    char text[400];
    const std::to_chars_result r =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return format("%.*f", decimals, value);
    return std::string(text, r.ptr);
}

std::string figure_text(const FigureField& field, const FlightFigures& f) {
    double value = f.*field.value;
    // A heading a hair below 360 would print as 360.0: it is 0.0.
    if (field.angle && value >= 360 - std::pow(10.0, -field.decimals) / 2) value -= 360;
    return figure_text(value, field.decimals);
}

const char* status_name(FlightStatus status) {
    return status == LANDED ? "landed" : "flying";
}

std::string state_text(const Vessel& v, const FlightFigures& f) {
    std::string out = v.name + " " + status_name(f.status);
    int count = 0;
    const FigureField* fields = figure_fields(count);
    for (int i = 0; i < count; ++i)
        out += std::string(" ") + fields[i].name + "=" + figure_text(fields[i], f);
    return out;
}

}  // namespace vek2sim
