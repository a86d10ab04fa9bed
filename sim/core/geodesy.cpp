#include "sim/core/geodesy.h"

#include <algorithm>
#include <cmath>

#include "sim/core/constants.h"
#include "sim/core/vecmath.h"

namespace vek2sim {

namespace {

// The body's figure: equatorial and polar radii, metres; a sphere when they are equal.
struct Figure {
    double a, b;
};

Figure figure_of(const Body& body) {
    // A flattening outside 0 to 1 makes no oblate ellipsoid: such a body is taken as its sphere.
    const double f = body.flattening;
    if (body.equatorial_radius > 0 && f >= 0 && f < 1)
        return {body.equatorial_radius, body.equatorial_radius * (1 - f)};
    return {body.radius, body.radius};
}

// A point of the meridian plane: its latitude (radians) and height (metres) over the surface.
struct Meridian {
    double lat, height;
};

// Where the point at distance `p` (0 or more) from the axis and `z` north of the equator's plane
// stands over the ellipse of radii a and b (a > b): latitude and height. `with_lat` false leaves
// the latitude 0 and saves its arc tangent.
//
// The nearest point of the ellipse is (a^2 p / (t + a^2), b^2 z / (t + b^2)) for the root t of
//     F(t) = (a p / (t + a^2))^2 + (b z / (t + b^2))^2 - 1,
// which for p, z > 0 falls from +infinity at t = -b^2 to -1 and is convex: Newton's method kept
// within a bracket finds its one root. The point minus its foot is t (p / (t + a^2),
// z / (t + b^2)), a vector along the normal: the height is t times that vector's length and the
// latitude its angle above the equator's plane, with no difference of near numbers in either.
// The sums are taken in units of a (t in units of a^2), so that t stays near h / a.
Meridian over_ellipse(double a, double b, double p, double z, bool with_lat) {
    const bool south = z < 0;
    z = std::fabs(z);
    if (!(p > 0)) return {south ? -PI / 2 : PI / 2, z - b};  // on the axis: over a pole
    const double pn = p / a, zn = z / a, bn = b / a, bb = bn * bn;
    if (!(z > 0)) {
        // In the equator's plane: over the equator, unless the point is so deep that the nearest
        // point of the surface lies off the plane, at x = a^2 p / (a^2 - b^2).
        const double e2 = 1 - bb;
        if (pn >= e2) return {0, p - a};
        const double x = pn / e2, y = bn * std::sqrt(1 - x * x);
        return {with_lat ? std::atan2(y / bb, x) : 0, -a * std::sqrt((pn - x) * (pn - x) + y * y)};
    }
    const double zb = bn * zn;
    // F >= 0 where either term alone is 1 or more; F <= 0 where the sum of squares over the
    // smaller denominator is 1.
    double lo = std::max(pn - 1, zb - bb), hi = std::sqrt(pn * pn + zb * zb) - bb;
    double t = hi;
    for (int i = 0; i < 100; ++i) {
        const double i1 = 1 / (t + 1), ib = 1 / (t + bb);
        const double u = pn * i1, w = zb * ib;
        const double F = u * u + w * w - 1;
        if (F == 0) break;
        if (F > 0) {
            lo = t;
        } else {
            hi = t;
        }
        const double slope = -2 * (u * u * i1 + w * w * ib);
        double next = t - F / slope;
        // Converged once a step no longer changes t beyond its last digits.
        if (std::fabs(next - t) <= 1e-15 * (1 + std::fabs(t))) {
            t = next;
            break;
        }
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        t = next;
    }
    const double u = pn / (t + 1), w = zn / (t + bb);
    const double lat = with_lat ? std::atan2(w, u) : 0;
    return {south ? -lat : lat, a * t * std::sqrt(u * u + w * w)};
}

}  // namespace

VECTOR3 surface_point(const Body& body, double lon, double lat, double height) {
    const Figure fig = figure_of(body);
    const double sl = std::sin(lat), cl = std::cos(lat);
    // The radius of curvature in the prime vertical, N = a / sqrt(1 - e^2 sin^2 lat), and the
    // point (N + h) cos lat along the equator's plane, (N (1 - e^2) + h) sin lat along the axis;
    // on a sphere N = a and e = 0.
    double n = fig.a, n_axis = fig.a;
    if (fig.b != fig.a) {
        const double f = 1 - fig.b / fig.a, e2 = f * (2 - f);
        n = fig.a / std::sqrt(1 - e2 * sl * sl);
        n_axis = n * (1 - e2);
    }
    const double rho = (n + height) * cl;
    return _V(rho * std::cos(lon), (n_axis + height) * sl, rho * std::sin(lon));
}

Geodetic geodetic(const Body& body, const VECTOR3& own) {
    const Figure fig = figure_of(body);
    const double p = std::sqrt(own.x * own.x + own.z * own.z);
    Geodetic g;
    g.lon = std::atan2(own.z, own.x);
    if (fig.b == fig.a) {
        g.lat = std::atan2(own.y, p);
        g.height = std::sqrt(p * p + own.y * own.y) - fig.a;
        return g;
    }
    const Meridian m = over_ellipse(fig.a, fig.b, p, own.y, true);
    g.lat = m.lat;
    g.height = m.height;
    return g;
}

double height_above_surface(const Body& body, const VECTOR3& own) {
    const Figure fig = figure_of(body);
    if (fig.b == fig.a) return length(own) - fig.a;
    return over_ellipse(fig.a, fig.b, std::sqrt(own.x * own.x + own.z * own.z), own.y, false)
        .height;
}

Horizon horizon(double lon, double lat) {
    const double sl = std::sin(lat), cl = std::cos(lat), so = std::sin(lon), co = std::cos(lon);
    return {_V(-sl * co, cl, -sl * so), _V(-so, 0, co), _V(cl * co, sl, cl * so)};
}

MATRIX3 horizon_attitude(double lon, double lat, double heading, double pitch, double bank) {
    const Horizon h = horizon(lon, lat);
    const double sh = std::sin(heading), ch = std::cos(heading);
    const double sp = std::sin(pitch), cp = std::cos(pitch);
    const double sb = std::sin(bank), cb = std::cos(bank);
    // Level along the heading: forward north turned toward east, right east turned toward south.
    const VECTOR3 level = add(scale(h.north, ch), scale(h.east, sh));
    const VECTOR3 right0 = sub(scale(h.east, ch), scale(h.north, sh));
    // The nose raised by the pitch about the right axis, then the vessel turned about its nose.
    const VECTOR3 forward = add(scale(level, cp), scale(h.up, sp));
    const VECTOR3 up1 = sub(scale(h.up, cp), scale(level, sp));
    const VECTOR3 right = sub(scale(right0, cb), scale(up1, sb));
    const VECTOR3 up = add(scale(right0, sb), scale(up1, cb));
    return from_columns(right, up, forward);
}

MATRIX3 rotation_to_global_axes(const Body& body, const MATRIX3& own) {
    return from_columns(to_global_axes(body, _V(own.m11, own.m21, own.m31)),
                        to_global_axes(body, _V(own.m12, own.m22, own.m32)),
                        to_global_axes(body, _V(own.m13, own.m23, own.m33)));
}

MATRIX3 rotation_to_body_axes(const Body& body, const MATRIX3& global) {
    return from_columns(to_body_axes(body, _V(global.m11, global.m21, global.m31)),
                        to_body_axes(body, _V(global.m12, global.m22, global.m32)),
                        to_body_axes(body, _V(global.m13, global.m23, global.m33)));
}

}  // namespace vek2sim
