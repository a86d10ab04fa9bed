// The bodies table (config\bodies.cfg): the shipped one, the keyword groups of a body line in
// any order and letter case, the old form of the exponential air, and every bad line an error
// with its line and what it wants.
#include "sim/formats/bodies_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/core/bodies.h"
#include "support/sim_world.h"

namespace {

using vek2sim::AirModel;
using vek2sim::Body;

// The WGS 84 ellipsoid: semi-major axis 6,378,137 m, flattening 1 / 298.257223563.
constexpr double WGS84_A = 6378137.0, WGS84_F = 1 / 298.257223563;

// Figures that the table can state outright are compared exactly, so a value shortened by even a
// digit fails here; the Moon's period and the two densities, which come from rounded or computed
// values, get a tolerance. The densities go through air_density, so they also show that the parsed
// model is one the simulator can evaluate.
TEST(BodiesTable, TheShippedOneHasTheMoonFirstAndEachBodysFigure) {
    const std::vector<Body> bodies = vek2test::SimWorld::shipped_bodies();
    // An assertion that stops the test, since the next line indexes the vector and a shorter table
    // would be read past its end. Taking the bodies by index makes their order in the file part of
    // what is checked.
    ASSERT_EQ(bodies.size(), 3u);
    const Body &moon = bodies[0], &earth = bodies[1], &mars = bodies[2];
    EXPECT_EQ(moon.name, "Moon");
    EXPECT_EQ(moon.air.model, AirModel::NONE);
    // 27.321661 days are 2,360,591.51 s; the tolerance of 0.05 s lets the table round the period
    // to a tenth of a second.
    EXPECT_NEAR(moon.rotation_period, 27.321661 * 86400, 0.05);  // its sidereal month
    // An equatorial radius of 0 means that the line gave no ellipsoid.
    EXPECT_EQ(moon.equatorial_radius, 0.0);
    EXPECT_EQ(earth.name, "Earth");
    // The mean radius, which lies between the ellipsoid's polar radius of about 6,356,752 m and
    // its equatorial 6,378,137 m; the parser refuses a body where it does not.
    EXPECT_EQ(earth.radius, 6371.0e3);
    EXPECT_EQ(earth.air.model, AirModel::US1976);
    // 82,800 + 3,360 + 4.0905 = 86,164.0905 s.
    EXPECT_EQ(earth.rotation_period, 23 * 3600 + 56 * 60 + 4.0905);  // the sidereal day
    EXPECT_EQ(earth.equatorial_radius, WGS84_A);
    // WGS84_F is a quotient, so a flattening written in the table with only a few digits would not
    // equal it.
    EXPECT_EQ(earth.flattening, WGS84_F);
    // The standard atmosphere at sea level: 1.2250 kg/m^3.
    EXPECT_NEAR(vek2sim::air_density(earth, 0), 1.2250, 1e-4);
    EXPECT_EQ(mars.name, "Mars");
    EXPECT_EQ(mars.air.model, AirModel::MARS);
    // 86,400 + 2,220 + 22.66 = 88,642.66 s.
    EXPECT_EQ(mars.rotation_period, 24 * 3600 + 37 * 60 + 22.66);
    // The model's density at the datum, 0.699 kPa / (0.1921 x 242.1 K).
    EXPECT_NEAR(vek2sim::air_density(mars, 0), 0.699 / (0.1921 * 242.1), 1e-9);
}

// Every row is a whole table of one line without a newline at its end, so the parser must also
// take a last line that just stops. All figures of the body are compared, including those whose
// group is absent, which must keep their defaults of 0 and no air.
TEST(BodiesTable, ReadsTheGroupsInAnyOrderAndCase) {
    struct Case {
        const char* line;
        double rotation, j2, equatorial_radius, flattening;
        vek2sim::Atmosphere air;
    };
    // The inner braces hold the model, density, scale height and speed of sound, in that order.
    // The last three stay 0 for us1976 and mars, which take no figures from the line.
    const Case cases[] = {
        {"body = B 6371e3 1 0 0 0", 0, 0, 0, 0, {AirModel::NONE, 0, 0, 0}},
        {"body = B 6371e3 1 0 0 0 rotation 86164.0905 j2 1.08262668e-3 ellipsoid wgs84 "
         "atmosphere us1976",
         86164.0905,
         1.08262668e-3,
         WGS84_A,
         WGS84_F,
         {AirModel::US1976, 0, 0, 0}},
        {"body = B 6371e3 1 0 0 0 ATMOSPHERE US1976 Ellipsoid WGS84 J2 1e-3 Rotation 5e4",
         5e4,
         1e-3,
         WGS84_A,
         WGS84_F,
         {AirModel::US1976, 0, 0, 0}},
        {"body = B 3389.5e3 1 0 0 0 atmosphere Mars ellipsoid 3396.2e3 0.00589",
         0,
         0,
         3396.2e3,
         0.00589,
         {AirModel::MARS, 0, 0, 0}},
        // A sphere given as an ellipsoid; a prolate body's J2 below 0.
        {"body = B 1e3 1 0 0 0 ellipsoid 1e3 0 j2 -0.3",
         0,
         -0.3,
         1e3,
         0,
         {AirModel::NONE, 0, 0, 0}},
        // The old form of the exponential air, which stored tables use, and the new one.
        {"body = B 1 1 0 0 0 atmosphere 0.020 11100 240",
         0,
         0,
         0,
         0,
         {AirModel::EXPONENTIAL, 0.020, 11100, 240}},
        {"body = B 1 1 0 0 0 atmosphere exponential 0 11100 240 rotation 1",
         1,
         0,
         0,
         0,
         {AirModel::EXPONENTIAL, 0, 11100, 240}},
    };
    for (const Case& c : cases) {
        std::vector<Body> bodies;
        vek2sim::Error error;
        // Stops the test at a line that does not load, as there would be no body to compare.
        ASSERT_TRUE(vek2sim::parse_bodies("b.cfg", c.line, bodies, error)) << error;
        const Body& b = bodies.at(0);
        // Exact comparison: the parser must turn the text into the same double as the compiler
        // makes of the literal in the row.
        EXPECT_EQ(b.rotation_period, c.rotation) << c.line;
        EXPECT_EQ(b.j2, c.j2) << c.line;
        EXPECT_EQ(b.equatorial_radius, c.equatorial_radius) << c.line;
        EXPECT_EQ(b.flattening, c.flattening) << c.line;
        EXPECT_EQ(b.air.model, c.air.model) << c.line;
        EXPECT_EQ(b.air.density, c.air.density) << c.line;
        EXPECT_EQ(b.air.scale_height, c.air.scale_height) << c.line;
        EXPECT_EQ(b.air.sound_speed, c.air.sound_speed) << c.line;
    }
}

TEST(BodiesTable, BadTablesAreErrorsWithTheirLineAndWhatIsWanted) {
    struct Case {
        const char* text;
        // The start of the expected error, so a row may stop once the fault is clear.
        const char* message;
    };
    // Begins with the quote that closes the offending word: put after "b.cfg:1: \"air" it gives
    // the whole message for the word air.
    const std::string words =
        "\" is not a word of a body line: expected \"rotation\", \"j2\", \"ellipsoid\" or "
        "\"atmosphere\"";
    const std::string air_needs =
        "b.cfg:1: \"atmosphere\" needs \"us1976\", \"mars\" or \"exponential DENSITY "
        "SCALE_HEIGHT SOUND_SPEED\"";
    // These strings are named variables because the rows keep pointers from c_str(), which would
    // dangle if the strings were temporaries.
    const std::string unknown_air = "b.cfg:1: \"air" + words, unknown_five = "b.cfg:1: \"5" + words;
    const std::string air_venus = air_needs + ", not \"venus\"";
    // Ranges are tried at their edges: a flattening of 1 is refused, as the polar radius,
    // equatorial radius x (1 - flattening), would be 0. The repeated body and groups differ in
    // letter case in several rows, so duplicates must be found regardless of case.
    const Case cases[] = {
        {"", "b.cfg: no body"},
        {"# only a comment\n", "b.cfg: no body"},
        {"body = Moon 1737e3 4.9e12 0 0\n",
         "b.cfg:1: \"body\" needs a name, a radius, a GM and a position (x y z), then any of"},
        {"\nplanet = Moon 1 1 0 0 0\n", "b.cfg:2: expected \"body = NAME RADIUS GM X Y Z ...\""},
        {"body = Moon 1737e3 x 0 0 0\n", "b.cfg:1: \"x\" is not a number"},
        {"body = Moon 0 4.9e12 0 0 0\n", "b.cfg:1: the radius and GM of \"Moon\" must be above 0"},
        {"body = Moon 1 1 0 0 0\nbody = moon 1 1 0 0 0\n", "b.cfg:2: a second body \"moon\""},
        // Words that no group begins with.
        {"body = E 1 1 0 0 0 air 1.2 8500 340\n", unknown_air.c_str()},
        {"body = E 1 1 0 0 0 5\n", unknown_five.c_str()},
        // rotation
        {"body = E 1 1 0 0 0 rotation\n",
         "b.cfg:1: \"rotation\" needs the sidereal rotation period in seconds"},
        {"body = E 1 1 0 0 0 rotation j2 1e-3\n",
         "b.cfg:1: \"rotation\" needs the sidereal rotation period in seconds, not \"j2\""},
        {"body = E 1 1 0 0 0 rotation -86164\n",
         "b.cfg:1: the rotation period of \"E\" must be above 0 seconds"},
        {"body = E 1 1 0 0 0 rotation 0\n",
         "b.cfg:1: the rotation period of \"E\" must be above 0 seconds"},
        {"body = E 1 1 0 0 0 rotation 1 ROTATION 2\n",
         "b.cfg:1: \"rotation\" is given twice for \"E\""},
        // j2
        {"body = E 1 1 0 0 0 j2\n", "b.cfg:1: \"j2\" needs the second zonal harmonic J2"},
        {"body = E 1 1 0 0 0 j2 inf\n",
         "b.cfg:1: \"j2\" needs the second zonal harmonic J2, not \"inf\""},
        {"body = E 1 1 0 0 0 j2 0.6\n", "b.cfg:1: the J2 of \"E\" must be between -0.5 and 0.5"},
        // ellipsoid
        {"body = E 1 1 0 0 0 ellipsoid 1\n",
         "b.cfg:1: \"ellipsoid\" needs EQUATORIAL_RADIUS FLATTENING or \"wgs84\""},
        {"body = E 1 1 0 0 0 ellipsoid wgs85\n",
         "b.cfg:1: \"ellipsoid\" needs EQUATORIAL_RADIUS FLATTENING or \"wgs84\", not \"wgs85\""},
        {"body = E 1 1 0 0 0 ellipsoid 0 0\n",
         "b.cfg:1: the ellipsoid of \"E\" needs an equatorial radius above 0 and a flattening of "
         "0 or more and below 1"},
        {"body = E 1 1 0 0 0 ellipsoid 1 1\n", "b.cfg:1: the ellipsoid of \"E\" needs"},
        {"body = E 1 1 0 0 0 ellipsoid 1 -0.1\n", "b.cfg:1: the ellipsoid of \"E\" needs"},
        // A tenth of the WGS 84 ellipsoid: its radii, 637,813.7 and 635,675.2 m, cannot hold a
        // mean radius of 6,371 km.
        {"body = Earth 6371e3 1 0 0 0 ellipsoid 637813.7 0.0033528\n",
         "b.cfg:1: the mean radius of \"Earth\", 6371000 m, is not between its ellipsoid's polar "
         "and equatorial radii, 635675.2"},
        {"body = E 6371e3 1 0 0 0 ellipsoid wgs84 Ellipsoid wgs84\n",
         "b.cfg:1: \"ellipsoid\" is given twice for \"E\""},
        // atmosphere
        {"body = E 1 1 0 0 0 atmosphere\n", air_needs.c_str()},
        {"body = E 1 1 0 0 0 atmosphere venus\n", air_venus.c_str()},
        {"body = E 1 1 0 0 0 atmosphere 1.2 8500\n", air_needs.c_str()},
        {"body = E 1 1 0 0 0 atmosphere exponential 1.2 8500\n",
         "b.cfg:1: \"atmosphere exponential\" needs DENSITY SCALE_HEIGHT SOUND_SPEED"},
        {"body = Earth 1 1 0 0 0 atmosphere 1.2 0 340\n",
         "b.cfg:1: the atmosphere of \"Earth\" needs a density of 0 or more and a scale height and "
         "speed of sound above 0"},
        {"body = E 1 1 0 0 0 atmosphere exponential -1 8500 340\n",
         "b.cfg:1: the atmosphere of \"E\" needs"},
        {"body = E 1 1 0 0 0 atmosphere us1976 atmosphere mars\n",
         "b.cfg:1: \"atmosphere\" is given twice for \"E\""},
    };
    for (const Case& c : cases) {
        std::vector<Body> bodies;
        vek2sim::Error error;
        // Does not stop the test, so one table wrongly accepted leaves the other rows still
        // checked.
        EXPECT_FALSE(vek2sim::parse_bodies("b.cfg", c.text, bodies, error)) << c.text;
        // rfind from position 0 can match only at the very start, so a result of 0 means that the
        // error begins with the message; otherwise it is npos.
        EXPECT_EQ(error.text().rfind(c.message, 0), 0u) << error;
    }
}

}  // namespace
