// Where a point is on a body: longitude, latitude and height over its surface, and the local
// horizon there. A body with a reference ellipsoid (the Earth's WGS-84) gives geodetic latitude
// and height over the ellipsoid; any other body is a sphere of its mean radius. Everything here is
// in the body's own axes (sim/core/bodies.h): y toward the north pole, longitude 0 along +x, east
// toward +z.
#pragma once

#include "host/types.h"
#include "sim/core/bodies.h"

namespace vek2sim {

/// Longitude and latitude (radians) and height over the surface (metres) of a point.
struct Geodetic {
    double lon = 0, lat = 0, height = 0;
};

/// The point `height` metres above the surface at `lon`, `lat`, in the body's own axes.
VECTOR3 surface_point(const Body& body, double lon, double lat, double height);

/// Where the point `own` (body axes) is over the surface; the inverse of surface_point.
Geodetic geodetic(const Body& body, const VECTOR3& own);

/// The height of the point `own` (body axes) over the surface, metres.
double height_above_surface(const Body& body, const VECTOR3& own);

/// The local horizon at `lon`, `lat`: unit vectors toward north and east along the surface and
/// up, at right angles to the surface, in the body's own axes. Over a pole, north is the way the
/// meridian of longitude 0 goes on over the pole.
struct Horizon {
    VECTOR3 north{}, east{}, up{};
};
Horizon horizon(double lon, double lat);

}  // namespace vek2sim
