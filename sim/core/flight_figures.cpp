#include "sim/core/flight_figures.h"

#include <cmath>
#include <cstdio>

#include "sim/core/bodies.h"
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

    const VECTOR3 pos = relative_position(v);
    const double r = length(pos);
    f.alt = r - v.body->radius;
    if (!(r > 0)) return f;
    const VECTOR3 up = scale(pos, 1 / r);
    // East from the longitude of the point under the vessel; over a pole, that of longitude 0.
    const double lon = std::atan2(pos.z, pos.x);
    const VECTOR3 east = _V(-std::sin(lon), 0, std::cos(lon));
    const VECTOR3 north = cross(east, up);

    const VECTOR3 vel = relative_velocity(v);
    f.vs = dot(vel, up);
    f.hs = length(sub(vel, scale(up, f.vs)));

    const MATRIX3 R = global_rotation(v);
    const VECTOR3 right = _V(R.m11, R.m21, R.m31);
    const VECTOR3 top = _V(R.m12, R.m22, R.m32);
    const VECTOR3 forward = _V(R.m13, R.m23, R.m33);
    const double fu = dot(forward, up);
    f.pitch = degrees(std::asin(fu > 1 ? 1 : (fu < -1 ? -1 : fu)));
    // Bank: how far the right side has gone down, seen along the forward axis.
    f.bank = degrees(std::atan2(-dot(right, up), dot(top, up)));
    const double n = dot(forward, north), e = dot(forward, east);
    f.hdg = n * n + e * e > 1e-24 ? degrees(std::atan2(e, n)) : 0;
    if (f.hdg < 0) f.hdg += 360;
    return f;
}

const FigureField* figure_fields(int& count) {
    // Decimals that a reader follows: a tenth of a metre, a centimetre per second, a tenth of a
    // degree, a tenth of a kilogram.
    static const FigureField FIELDS[] = {
        {"alt", 1, &FlightFigures::alt, false},   {"vs", 2, &FlightFigures::vs, false},
        {"hs", 2, &FlightFigures::hs, false},     {"pitch", 1, &FlightFigures::pitch, false},
        {"bank", 1, &FlightFigures::bank, false}, {"hdg", 1, &FlightFigures::hdg, true},
        {"mass", 1, &FlightFigures::mass, false}, {"prop", 1, &FlightFigures::prop, false},
    };
    count = static_cast<int>(sizeof FIELDS / sizeof FIELDS[0]);
    return FIELDS;
}

std::string figure_text(double value, int decimals) {
    const double unit = std::pow(10.0, -decimals);
    if (std::fabs(value) < unit / 2) value = 0;
    return format("%.*f", decimals, value);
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
