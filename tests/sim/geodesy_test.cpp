// Points on a body: the WGS-84 ellipsoid's published figures and check points, the way back from
// a point to its latitude and height over a grid from deep inside the Earth to far beyond it, the
// axis and the centre, and the sphere of a body without an ellipsoid.
#include "sim/core/geodesy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sim/core/constants.h"
#include "sim/core/vecmath.h"

namespace {

using vek2sim::DEG;
using vek2sim::PI;

// WGS-84 as NIMA TR8350.2 (3rd edition, 2000) defines it: a = 6,378,137 m, 1/f = 298.257223563
// (table 3.1); derived there, b = 6,356,752.3142 m and e^2 = 6.69437999014e-3 (table 3.3).
constexpr double WGS84_A = 6378137.0;
constexpr double WGS84_INVERSE_F = 298.257223563;
constexpr double WGS84_B = 6356752.3142;
constexpr double WGS84_E2 = 6.69437999014e-3;

vek2sim::Body wgs84() {
    vek2sim::Body b;
    b.name = "Earth";
    b.radius = 6371.0e3;
    b.equatorial_radius = WGS84_A;
    b.flattening = 1 / WGS84_INVERSE_F;
    return b;
}

vek2sim::Body sphere(double radius) {
    vek2sim::Body b;
    b.name = "Moon";
    b.radius = radius;
    return b;
}

// A point of the body's own axes from geocentric X (toward longitude 0), Y (toward longitude 90
// east) and Z (toward the north pole): x = X, y = Z, z = Y.
VECTOR3 from_ecef(double X, double Y, double Z) {
    return _V(X, Z, Y);
}

TEST(Geodesy, Wgs84PointsAreThePublishedOnes) {
    struct Case {
        const char* name;
        double lon, lat, height;  // degrees, metres
        VECTOR3 want;             // body axes, metres
        double tolerance;         // metres: that of the published figures
    };
    // The point at 45 degrees and 1,000 m by hand: N = a / sqrt(1 - e^2 / 2) = 6,378,137 /
    // sqrt(0.996652810005) = 6,378,137 / 0.998325002194 = 6,388,838.290 m; along the equator's
    // plane (N + 1000) cos 45 = 6,389,838.290 x 0.707106781 = 4,518,297.986 m, along the axis
    // (N (1 - e^2) + 1000) sin 45 = (6,346,068.551 + 1000) x 0.707106781 = 4,488,055.516 m.
    // The EPSG example (IOGP Guidance Note 7-2, geographic to geocentric on WGS 84): 53 deg
    // 48' 33.820" N, 2 deg 07' 46.380" E, 73.0 m is X = 3,771,793.968, Y = 140,253.342,
    // Z = 5,124,304.349 m.
    const Case cases[] = {
        {"equator at longitude 0", 0, 0, 0, _V(WGS84_A, 0, 0), 1e-6},
        {"equator at 90 east, 100 m up", 90, 0, 100, _V(0, 0, WGS84_A + 100), 1e-6},
        {"equator at 180, 1 km down", 180, 0, -1000, _V(-(WGS84_A - 1000), 0, 0), 1e-6},
        {"north pole", 0, 90, 0, _V(0, WGS84_B, 0), 1e-4},
        {"south pole, 500 m up", 0, -90, 500, _V(0, -(WGS84_B + 500), 0), 1e-4},
        {"45 degrees, 1000 m", 0, 45, 1000, _V(4518297.986, 4488055.516, 0), 1e-3},
        {"EPSG example", 2 + 7 / 60.0 + 46.380 / 3600, 53 + 48 / 60.0 + 33.820 / 3600, 73.0,
         from_ecef(3771793.968, 140253.342, 5124304.349), 1e-3},
    };
    const vek2sim::Body earth = wgs84();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VECTOR3 p = vek2sim::surface_point(earth, c.lon * DEG, c.lat * DEG, c.height);
        EXPECT_NEAR(p.x, c.want.x, c.tolerance);
        EXPECT_NEAR(p.y, c.want.y, c.tolerance);
        EXPECT_NEAR(p.z, c.want.z, c.tolerance);
        // And back: the published figures to the millimetre give the angles to 1e-9 rad.
        const vek2sim::Geodetic g = vek2sim::geodetic(earth, c.want);
        EXPECT_NEAR(g.lat, c.lat * DEG, 1e-9);
        if (std::fabs(c.lat) < 90) {
            EXPECT_NEAR(g.lon, std::remainder(c.lon, 360) * DEG, 1e-9);
        }
        EXPECT_NEAR(g.height, c.height, c.tolerance);
        EXPECT_NEAR(vek2sim::height_above_surface(earth, c.want), c.height, c.tolerance);
    }
    // The first eccentricity's square, from the pole's radius.
    const VECTOR3 pole = vek2sim::surface_point(earth, 0, PI / 2, 0);
    EXPECT_NEAR(1 - (pole.y / WGS84_A) * (pole.y / WGS84_A), WGS84_E2, 1e-14);
}

TEST(Geodesy, APointComesBackToItsLatitudeAndHeightFromDeepInsideToFarOut) {
    // Every 7.5 degrees of latitude with the poles and points a hair from them, from half the
    // Earth's radius down to 1e9 m up: the way back holds to 1e-10 rad and 10 micrometres.
    const double lats[] = {-90, -89.9999999, -82.5, -60, -45,  -37.5, -1e-9, 0,          1e-9,
                           7.5, 22.5,        30,    45,  52.5, 67.5,  75,    89.9999999, 90};
    const double heights[] = {-WGS84_A / 2, -1e5, -1, 0, 1e-3, 1, 8848, 1e5, 3.6e7, 1e8, 1e9};
    const double lons[] = {0, 37.5, -120, 180};
    const vek2sim::Body earth = wgs84();
    for (double lat : lats)
        for (double h : heights)
            for (double lon : lons) {
                const std::string at =
                    std::to_string(lat) + " " + std::to_string(h) + " " + std::to_string(lon);
                const VECTOR3 p = vek2sim::surface_point(earth, lon * DEG, lat * DEG, h);
                const vek2sim::Geodetic g = vek2sim::geodetic(earth, p);
                EXPECT_NEAR(g.lat, lat * DEG, 1e-10) << at;
                EXPECT_NEAR(g.height, h, 1e-5) << at;
                EXPECT_NEAR(vek2sim::height_above_surface(earth, p), h, 1e-5) << at;
                if (std::fabs(lat) < 90) {
                    EXPECT_NEAR(std::remainder(g.lon - lon * DEG, 2 * PI), 0, 1e-10) << at;
                }
            }
}

TEST(Geodesy, TheAxisIsOverAPoleAndTheDeepestPointsOverTheNearestSurface) {
    struct Case {
        const char* name;
        VECTOR3 point;
        double lat, height;  // degrees, metres
    };
    // On the axis the nearest point of the surface is the pole (the distance squared to the
    // meridian ellipse from (0, z) is concave in sin of the parametric latitude, so least at an
    // end); at the centre both poles are b away and the north one is taken. 1 km from the centre
    // in the equator's plane the nearest point is off the plane, at x0 = p / e^2 =
    // 1000 / 0.00669438 = 149,379.03 m, y0 = b sqrt(1 - (x0 / a)^2) = 6,355,008.68 m: at
    // sqrt(148,379.03^2 + 6,355,008.68^2) = 6,356,740.64 m, its normal at atan2(a^2 y0, b^2 x0)
    // = 88.66 degrees.
    const Case cases[] = {
        {"centre", _V(0, 0, 0), 90, -WGS84_B},
        {"axis, north", _V(0, 1000, 0), 90, 1000 - WGS84_B},
        {"axis, south, outside", _V(0, -7e6, 0), -90, 7e6 - WGS84_B},
        {"1 km off the centre, equator's plane", _V(1000, 0, 0), 88.66, -6356740.64},
    };
    const vek2sim::Body earth = wgs84();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const vek2sim::Geodetic g = vek2sim::geodetic(earth, c.point);
        EXPECT_NEAR(g.lat, c.lat * DEG, 0.01 * DEG);
        EXPECT_NEAR(g.height, c.height, 0.01);
        EXPECT_NEAR(vek2sim::height_above_surface(earth, c.point), c.height, 0.01);
    }
}

TEST(Geodesy, UpIsTheEllipsoidsNormal) {
    // North runs along the meridian: the chord between the surface points a microradian either
    // side of the latitude lies along it, and up is at right angles to it and to east.
    const vek2sim::Body earth = wgs84();
    for (double lat : {-80.0, -30.0, 0.0, 10.0, 45.0, 70.0}) {
        const double lon = 25 * DEG, d = 1e-6;
        const VECTOR3 chord = vek2sim::sub(vek2sim::surface_point(earth, lon, lat * DEG + d, 0),
                                           vek2sim::surface_point(earth, lon, lat * DEG - d, 0));
        const vek2sim::Horizon h = vek2sim::horizon(lon, lat * DEG);
        EXPECT_NEAR(vek2sim::dot(h.up, chord) / vek2sim::length(chord), 0, 1e-9) << lat;
        EXPECT_NEAR(vek2sim::dot(h.north, chord) / vek2sim::length(chord), 1, 1e-9) << lat;
    }
}

TEST(Geodesy, ABodyWithoutAnEllipsoidIsASphereOfItsRadius) {
    // The Moon's mean radius, 1737.4 km: at longitude 90, latitude 0 the point lies along +z; at
    // 30 degrees north and 20 m, (R + 20) (cos 30, sin 30) in the meridian of longitude 0.
    const double r = 1737.4e3;
    const vek2sim::Body moon = sphere(r);
    const VECTOR3 east = vek2sim::surface_point(moon, 90 * DEG, 0, 20);
    EXPECT_NEAR(east.z, r + 20, 1e-6);
    EXPECT_NEAR(east.x, 0, 1e-6);
    const VECTOR3 north = vek2sim::surface_point(moon, 0, 30 * DEG, 20);
    EXPECT_NEAR(north.x, (r + 20) * std::sqrt(3.0) / 2, 1e-6);
    EXPECT_NEAR(north.y, (r + 20) / 2, 1e-6);
    const vek2sim::Geodetic g = vek2sim::geodetic(moon, north);
    EXPECT_NEAR(g.lat, 30 * DEG, 1e-12);
    EXPECT_NEAR(g.height, 20, 1e-6);
    EXPECT_NEAR(vek2sim::height_above_surface(moon, _V(0, 0, 0)), -r, 0);
}

}  // namespace
