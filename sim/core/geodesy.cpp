#include "sim/core/geodesy.h"

#include <cmath>

#include "sim/core/vecmath.h"

namespace vek2sim {

VECTOR3 surface_point(const Body& body, double lon, double lat, double height) {
    const double r = body.radius + height;
    return _V(r * std::cos(lat) * std::cos(lon), r * std::sin(lat),
              r * std::cos(lat) * std::sin(lon));
}

Geodetic geodetic(const Body& body, const VECTOR3& own) {
    const double r = length(own);
    Geodetic g;
    g.lon = std::atan2(own.z, own.x);
    g.lat = r > 0 ? std::asin(own.y / r) : 0.0;
    g.height = r - body.radius;
    return g;
}

double height_above_surface(const Body& body, const VECTOR3& own) {
    return length(own) - body.radius;
}

Horizon horizon(double lon, double lat) {
    const double sl = std::sin(lat), cl = std::cos(lat), so = std::sin(lon), co = std::cos(lon);
    return {_V(-sl * co, cl, -sl * so), _V(-so, 0, co), _V(cl * co, sl, cl * so)};
}

}  // namespace vek2sim
