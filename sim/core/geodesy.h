// Where a point is on a body: longitude, latitude and height over its surface, and the local
// horizon there. A body with a reference ellipsoid (the Earth's WGS-84) gives geodetic latitude
// and height over the ellipsoid; any other body is a sphere of its mean radius. Everything here is
// in the body's own axes (sim/core/bodies.h): y toward the north pole, longitude 0 along +x, east
// toward +z.
//
// The ellipsoid is one of revolution about y, of equatorial radius a and flattening f (polar
// radius b = a (1 - f)). Geodetic latitude is the angle of the ellipsoid's normal above the
// equator's plane, and the height is measured along that normal. A point's height is taken over
// the nearest point of the surface, whose normal runs through it: one point everywhere but deep
// inside the body (within a (f (2 - f)) of its centre, some 43 km on the Earth), where the normals
// cross and the nearest point is the one taken. On the axis the point is over a pole (at the
// centre the north pole), so that no latitude is ever divided by zero.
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

/// Where the point `own` (body axes) is over the surface; the inverse of surface_point. On the
/// axis the longitude is 0.
Geodetic geodetic(const Body& body, const VECTOR3& own);

/// The height of the point `own` (body axes) over the surface, metres: geodetic's height, found
/// without its angles.
double height_above_surface(const Body& body, const VECTOR3& own);

/// The local horizon at `lon`, `lat`: unit vectors toward north and east along the surface and
/// up, at right angles to the surface, in the body's own axes. Over a pole, north is the way the
/// meridian of longitude 0 goes on over the pole.
struct Horizon {
    VECTOR3 north{}, east{}, up{};
};
Horizon horizon(double lon, double lat);

/// The rotation from the vessel frame (x right, y up, z forward) to the body's own axes of a
/// vessel at `lon`, `lat` whose nose points `heading` from north toward east and `pitch` above
/// the horizon, turned `bank` about its nose right side down (radians). Its columns are the
/// vessel's right, up and forward axes; all three angles 0: east, up and north.
MATRIX3 horizon_attitude(double lon, double lat, double heading, double pitch, double bank);

/// A rotation to the body's own axes turned into one to global axes at the body's present spin
/// (each column turned by to_global_axes), and back.
MATRIX3 rotation_to_global_axes(const Body& body, const MATRIX3& own);
MATRIX3 rotation_to_body_axes(const Body& body, const MATRIX3& global);

}  // namespace vek2sim
