// The flight figures of a vessel at a known place, velocity and attitude, worked out by hand, and
// the script commands that show and check them: print and expect state.
#include "sim/core/flight_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/sdk.h"
#include "sim/core/constants.h"
#include "sim/core/physics.h"
#include "sim/core/vecmath.h"
#include "sim/formats/scenario.h"
#include "sim/formats/script.h"
#include "support/sim_world.h"

namespace {

using vek2sim::DEG;
using vek2sim::PI;
using vek2test::MOON_R;

// A test vessel of 1000 kg empty with two tanks, 300 and 200 kg full; its origin stands 1 m
// above its touchdown points.
class Lander final : public VESSEL2 {
public:
    Lander(OBJHANDLE h, int fm) : VESSEL2(h, fm) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetEmptyMass(1000);
        SetTouchdownPoints(_V(0, -1, 1), _V(-1, -1, -1), _V(1, -1, -1));
        CreatePropellantResource(300);
        CreatePropellantResource(200);
    }
};

VESSEL* lander_init(OBJHANDLE h, int fm) {
    return new Lander(h, fm);
}
void lander_exit(VESSEL* v) {
    delete static_cast<Lander*>(v);
}

// The vessel turned from `base` by `pitch` degrees nose up about its x axis, then by `bank`
// degrees right side down about its forward axis. Pitched: forward (0, sin, cos), up (0, cos,
// -sin); banked: right (cos, -sin, 0), up (sin, cos, 0), both in the frame before the turn.
MATRIX3 turned(const MATRIX3& base, double pitch, double bank) {
    const double sp = std::sin(pitch * DEG), cp = std::cos(pitch * DEG);
    const double sb = std::sin(bank * DEG), cb = std::cos(bank * DEG);
    const MATRIX3 p = vek2sim::from_columns(_V(1, 0, 0), _V(0, cp, -sp), _V(0, sp, cp));
    const MATRIX3 b = vek2sim::from_columns(_V(cb, -sb, 0), _V(sb, cb, 0), _V(0, 0, 1));
    return vek2sim::mul(vek2sim::mul(base, p), b);
}

class FlightFiguresTest : public ::testing::Test {
protected:
    FlightFiguresTest() {
        sim.add_class("Lander", "LanderModule", lander_init, lander_exit);
        vek2sim::Scenario scn;
        EXPECT_TRUE(vek2sim::parse_scenario("r.scn", "vessel L Lander\n  landed Moon 0 0 90\nend\n",
                                            scn, error) &&
                    vek2sim::load_scenario(sim.world, scn, error))
            << error.text();
    }
    vek2sim::Vessel& lander() { return *sim.world.find("L"); }
    // Puts the lander in flight at `pos` with `vel` relative to the Moon and attitude `rot`.
    void fly(const VECTOR3& pos, const VECTOR3& vel, const MATRIX3& rot) {
        vek2sim::Vessel& v = lander();
        v.status = vek2sim::FLYING;
        v.rpos = pos;
        v.rvel = vel;
        v.rot = rot;
    }
    int run(const std::string& text) {
        vek2sim::Script script;
        EXPECT_TRUE(vek2sim::parse_script("r.script", text, script, error)) << error.text();
        vek2sim::RunSettings settings;
        settings.start_folder = sim.folder.path();
        return vek2sim::run_script(sim.world, script, settings, error);
    }

    vek2test::SimWorld sim{vek2test::SimWorld::still_bodies()};
    vek2sim::Error error;
};

TEST_F(FlightFiguresTest, FiguresOfAVesselAtAKnownPlaceSpeedAndAttitude) {
    struct Case {
        const char* name;
        bool landed;
        VECTOR3 pos, vel;
        double lon, lat, heading, pitch, bank;  // degrees: the base attitude and the turns from it
        vek2sim::FlightFigures want;
    };
    // clang-format off
    const Case cases[] = {
        // Landed facing east: the origin 1 m above the ground, at rest; 1000 + 300 + 200 kg.
        {"landed", true, _V(0, 0, 0), _V(0, 0, 0), 0, 0, 90, 0, 0,
         {vek2sim::LANDED, 1, 0, 0, 0, 0, 0, 90, 1500, 500}},
        // 1 km over (lon 0, lat 0), where up is +x and east +z: 3 m/s up and 4 m/s east; the nose
        // 30 degrees up, facing east. A touchdown point (x, y, z) is y cos 30 + z sin 30 above
        // the origin: the two at y = z = -1 lowest, 1.366 m down.
        {"climbing east", false, _V(MOON_R + 1000, 0, 0), _V(3, 0, 4), 0, 0, 90, 30, 0,
         {vek2sim::FLYING, 1000, 998.634, 3, 4, 30, 0, 90, 1500, 500}},
        // 500 m over the north pole, where up is +y, falling at 2 m/s while sliding 1 m/s along
        // x; facing north (global -x there), banked 45 degrees right: the point at x = 1 lowest,
        // (sin 45 + cos 45) = 1.414 m down.
        {"over the pole", false, _V(0, MOON_R + 500, 0), _V(1, -2, 0), 0, 90, 0, 0, 45,
         {vek2sim::FLYING, 500, 498.586, -2, 1, 0, 45, 0, 1500, 500}},
        // 20 m over (lon 90, lat 0), where up is +z: 6 m/s along the ground (x and y), 0.5 m/s
        // down; facing west, the nose 10 degrees down, banked 20 degrees left: the nose's point
        // lowest, cos 20 cos 10 + sin 10 = 1.099 m down.
        {"west, nose down", false, _V(0, 0, MOON_R + 20), _V(3.6, 4.8, -0.5), 90, 0, 270, -10, -20,
         {vek2sim::FLYING, 20, 18.901, -0.5, 6, -10, -20, 270, 1500, 500}},
    };
    // clang-format on
    for (const Case& c : cases) {
        vek2sim::Vessel& v = lander();
        v.status = vek2sim::LANDED;
        v.longitude = c.lon * DEG;
        v.latitude = c.lat * DEG;
        v.heading = c.heading * DEG;
        if (!c.landed)
            fly(c.pos, c.vel,
                turned(vek2sim::surface_rotation(c.lon * DEG, c.lat * DEG, c.heading * DEG),
                       c.pitch, c.bank));
        const vek2sim::FlightFigures f = vek2sim::flight_figures(v);
        EXPECT_EQ(f.status, c.want.status) << c.name;
        EXPECT_NEAR(f.alt, c.want.alt, 1e-6) << c.name;
        EXPECT_NEAR(f.agl, c.want.agl, 1e-3) << c.name;
        EXPECT_NEAR(f.vs, c.want.vs, 1e-9) << c.name;
        EXPECT_NEAR(f.hs, c.want.hs, 1e-9) << c.name;
        EXPECT_NEAR(f.pitch, c.want.pitch, 1e-9) << c.name;
        EXPECT_NEAR(f.bank, c.want.bank, 1e-9) << c.name;
        EXPECT_NEAR(f.hdg, c.want.hdg, 1e-9) << c.name;
        EXPECT_EQ(f.mass, c.want.mass) << c.name;
        EXPECT_EQ(f.prop, c.want.prop) << c.name;
    }
}

TEST_F(FlightFiguresTest, PrintGivesOneStateEvent) {
    ASSERT_EQ(run("print L\n"), 0) << error.text();
    EXPECT_EQ(sim.log.captured().back(),
              "state L landed alt=1.0 agl=0.00 vs=0.00 hs=0.00 pitch=0.0 bank=0.0 hdg=90.0 "
              "mass=1500.0 prop=500.0");
    // Figures that round to 0 print without a sign, a heading just short of north as 0.0.
    fly(_V(MOON_R + 1000, 0, 0), _V(-0.004, 0, 0),
        turned(vek2sim::surface_rotation(0, 0, -0.01 * DEG), 0, 0));
    ASSERT_EQ(run("print L\n"), 0) << error.text();
    EXPECT_EQ(sim.log.captured().back(),
              "state L flying alt=1000.0 agl=999.00 vs=0.00 hs=0.00 pitch=0.0 bank=0.0 hdg=0.0 "
              "mass=1500.0 prop=500.0");
    EXPECT_EQ(run("print Ghost\n"), 1);
    EXPECT_EQ(error.text(), "r.script:1: no vessel \"Ghost\" to print");
}

TEST_F(FlightFiguresTest, ExpectStateComparesAFigureOrTheStatus) {
    // Landed: alt 1 m, heading 90; "=" holds within one unit of the last printed decimal.
    struct Case {
        const char* line;
        bool holds;
    };
    const Case cases[] = {
        {"expect state L status = landed", true}, {"expect state L status = FLYING", false},
        {"expect state L alt = 1.1", true},       {"expect state L alt = 1.11", false},
        {"expect state L alt < 1.5", true},       {"expect state L alt > 1", false},
        {"expect state L hdg = 90", true},        {"expect state L HDG > 89.5", true},
        {"expect state L mass = 1500.1", true},   {"expect state L prop < 500", false},
        {"expect state L vs = 0", true},          {"expect state Ghost alt > 0", false},
        {"expect state L agl = 0", true},         {"expect state L agl > 0.01", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(std::string(c.line) + "\n"), c.holds ? 0 : 1) << c.line;
    // Headings compare the short way round: 359.95 is within 0.1 of 0.
    fly(_V(MOON_R + 1000, 0, 0), _V(0, 0, 0), vek2sim::surface_rotation(0, 0, 0));
    EXPECT_EQ(run("expect state L hdg = 359.95\nexpect state L hdg < 0.05\nexpect state L status = "
                  "flying\n"),
              0);
}

TEST(ExpectStateParse, BadExpectStateLinesAreBadInputAtTheirLine) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"expect state L speed > 1",
         "s:1: unknown flight figure \"speed\" (status, alt, agl, vs, hs, pitch, bank, "
         "hdg, mass, prop)"},
        {"expect state L alt >= 1", "s:1: \"expect state\" compares with <, > or =, not \">=\""},
        {"expect state L alt > high", "s:1: \"expect state\" value \"high\" is not a number"},
        {"expect state L status < landed",
         "s:1: \"expect state\" takes the status as \"status = landed\" or \"status = flying\""},
        {"expect state L status = crashed",
         "s:1: \"expect state\" takes the status as \"status = landed\" or \"status = flying\""},
        {"expect state L alt >",
         "s:1: \"expect state\" needs a vessel, a figure (status, alt, agl, vs, hs, pitch, "
         "bank, hdg, mass, prop), <, > or = and a value"},
        {"print", "s:1: \"print\" needs one vessel name"},
    };
    for (const Case& c : cases) {
        vek2sim::Script script;
        vek2sim::Error error;
        EXPECT_FALSE(vek2sim::parse_script("s", c.line, script, error)) << c.line;
        EXPECT_EQ(error.text(), c.message);
    }
}

// The bodies of the flying lines' tests, built here: the Moon a sphere of 1737.4 km that does
// not turn; the Earth the WGS-84 ellipsoid (a = 6,378,137 m, 1/f = 298.257223563, NIMA TR8350.2
// table 3.1) turning once in a sidereal day of 86,164.0905 s (IERS), w = 2 pi / 86,164.0905 =
// 7.2921159e-5 rad/s, with an exponential air of 1.225 kg/m^3 at the surface, a scale height
// of 8,500 m and sound at 340.3 m/s.
constexpr double EARTH_A = 6378137.0;
constexpr double EARTH_W = 2 * PI / 86164.0905;

std::vector<vek2sim::Body> hand_bodies() {
    vek2sim::Body moon;
    moon.name = "Moon";
    moon.radius = MOON_R;
    moon.gm = vek2test::MOON_GM;
    vek2sim::Body earth;
    earth.name = "Earth";
    earth.radius = 6371.0e3;
    earth.gm = 3.986004418e14;
    earth.pos = _V(-384400e3, 0, 0);
    earth.equatorial_radius = EARTH_A;
    earth.flattening = 1 / 298.257223563;
    earth.rotation_period = 86164.0905;
    earth.air = {vek2sim::AirModel::EXPONENTIAL, 1.225, 8500, 340.3};
    return {moon, earth};
}

// A world of those bodies, `seconds` after the start, with one Lander L loaded from `lines`.
struct FlyingWorld {
    explicit FlyingWorld(double seconds = 0) : sim(hand_bodies()) {
        sim.add_class("Lander", "LanderModule", lander_init, lander_exit);
        for (int i = 0; i < static_cast<int>(seconds / 10); ++i) sim.world.step(10);
    }
    bool load(const std::string& lines) {
        vek2sim::Scenario scn;
        return vek2sim::parse_scenario("f.scn", "vessel L Lander\n" + lines + "end\n", scn,
                                       error) &&
               vek2sim::load_scenario(sim.world, scn, error);
    }
    vek2sim::Vessel& lander() { return *sim.world.find("L"); }
    vek2test::SimWorld sim{vek2test::SimWorld::still_bodies()};
    vek2sim::Error error;
};

TEST(FlyingLine, ReadsBackThroughTheFigures) {
    struct Case {
        const char* name;
        const char* lines;
        double seconds;  // the world's time when it is loaded
        double alt, agl, vs, hs, pitch, bank, hdg;
    };
    // The lowest touchdown point: a point (x, y, z) of the vessel frame stands x (-sin bank cos
    // pitch) + y (cos bank cos pitch) + z sin pitch above the origin (its right, up and forward
    // axes' shares of the local up); the Lander's points are (0, -1, 1), (-1, -1, -1) and
    // (1, -1, -1). The surface's curve changes that by under a micrometre over a metre or two.
    // clang-format off
    const Case cases[] = {
        // Level: every point 1 m below the origin.
        {"at rest on the turning ground, level, facing north", "  flying Earth 0 0 1000\n", 0,
         1000, 999, 0, 0, 0, 0, 0},
        // Pitch 10, bank -20: (-1, -1, -1) lowest, sin 20 cos 10 + cos 20 cos 10 + sin 10 =
        // 0.33682 + 0.92542 + 0.17365 = 1.43589 m down.
        {"45 N, east, nose up, banked left", "  flying Earth 30 45 1000 90 10 -20 3 4 -5\n", 0,
         1000, 998.56411, -5, 5, 10, -20, 90},
        {"the same after the Earth turned for 1000 s",
         "  flying Earth 30 45 1000 90 10 -20 3 4 -5\n", 1000,
         1000, 998.56411, -5, 5, 10, -20, 90},
        // Pitch 45, bank 170: (1, -1, -1) lowest, -sin 170 cos 45 - cos 170 cos 45 - sin 45 =
        // -0.12279 + 0.69636 - 0.70711 = -0.13353 m.
        {"south, north-west, steep, on its back",
         "  flying Earth -120 -33.5 12000 315 45 170 -100 0 20\n", 0,
         12000, 11999.86647, 20, 100, 45, 170, 315},
        {"over the north pole, facing south", "  flying Earth 0 90 500 180 0 0\n", 0,
         500, 499, 0, 0, 0, 0, 180},
        // Bank 200 reads -160, heading -90 reads 270; the points above the origin, (-1, -1, -1)
        // least: -sin 200 x -1 - cos 200 = -0.34202 + 0.93969 = 0.59767 m.
        {"a heading of -90 and a bank past 180", "  flying Earth 10 10 100 -90 0 200\n", 0,
         100, 100.59767, 0, 0, 0, -160, 270},
        // Pitch -10, bank -20: (0, -1, 1) lowest, cos 20 cos 10 + sin 10 = 1.09906 m down;
        // 3.6 m/s north and 4.8 east make 6 over the ground.
        {"the Moon, a sphere", "  flying Moon 90 0 20 270 -10 -20 3.6 4.8 -0.5\n", 0,
         20, 18.90094, -0.5, 6, -10, -20, 270},
        {"the touchdown points pressed into the ground", "  flying Moon 0 0 0.5\n", 0,
         0.5, 0, 0, 0, 0, 0, 0},
        // At rest in the global frame over the equator, a + 500 m from the axis: the ground
        // runs east under it at w r = 7.2921159e-5 x 6,378,637 = 465.138 m/s.
        {"pos without att over the turning equator", "  body Earth\n  pos 6378637 0 0\n", 0,
         500, 499, 0, 465.138, 0, 0, 0},
        {"pos without att over the Moon's north pole", "  pos 0 1738400 0\n  vel 0 0 0\n", 0,
         1000, 999, 0, 0, 0, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlyingWorld w(c.seconds);
        ASSERT_TRUE(w.load(c.lines)) << w.error.text();
        const vek2sim::FlightFigures f = vek2sim::flight_figures(w.lander());
        EXPECT_EQ(f.status, vek2sim::FLYING);
        EXPECT_NEAR(f.alt, c.alt, 1e-6);
        EXPECT_NEAR(f.agl, c.agl, 1e-5);
        EXPECT_NEAR(f.vs, c.vs, 1e-9);
        EXPECT_NEAR(f.hs, c.hs, c.hs > 100 ? 1e-3 : 1e-9);
        EXPECT_NEAR(f.pitch, c.pitch, 1e-9);
        EXPECT_NEAR(f.bank, c.bank, 1e-9);
        EXPECT_NEAR(f.hdg, c.hdg, 1e-9);
    }
}

TEST(FlyingLine, StandsOnTheTurnedBodyAndMovesWithItsGround) {
    // 1000 s after the start the Earth has turned by w t = 0.0729212 rad = 4.17807 degrees: the
    // point of longitude 30 lies at 34.17807 degrees in the global frame. At rest on the ground
    // over the equator at longitude 0, 1000 m up, the vessel moves east (global +z at the start)
    // at w (a + 1000) = 7.29211586e-5 x 6,379,137 = 465.1741 m/s.
    FlyingWorld turned(1000);
    ASSERT_TRUE(turned.load("  flying Earth 30 0 0\n")) << turned.error.text();
    const VECTOR3 p = turned.lander().rpos;
    EXPECT_NEAR(std::atan2(p.z, p.x) / DEG, 34.17807, 1e-5);
    EXPECT_NEAR(std::hypot(p.x, p.z), EARTH_A, 1e-6);

    FlyingWorld start;
    ASSERT_TRUE(start.load("  flying Earth 0 0 1000\n")) << start.error.text();
    const vek2sim::Vessel& v = start.lander();
    EXPECT_NEAR(v.rvel.z, EARTH_W * (EARTH_A + 1000), 1e-6);
    EXPECT_NEAR(v.rvel.x, 0, 1e-9);
    EXPECT_NEAR(v.rvel.y, 0, 1e-9);
    // Saved, it is where the physics keeps it: pos, vel and att, and no flying line.
    const std::string saved = vek2sim::saved_block(start.sim.world, start.lander());
    EXPECT_EQ(saved.rfind("  body Earth\n  pos 6379137.000 0.000 0.000\n  vel 0.0000 0.0000 "
                          "465.1741\n  att 90.000000 0.000000 90.000000\n",
                          0),
              0u)
        << saved;
}

}  // namespace
