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

    vek2test::SimWorld sim;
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
         {vek2sim::LANDED, 1, 0, 0, 0, 0, 90, 1500, 500}},
        // 1 km over (lon 0, lat 0), where up is +x and east +z: 3 m/s up and 4 m/s east; the nose
        // 30 degrees up, facing east.
        {"climbing east", false, _V(MOON_R + 1000, 0, 0), _V(3, 0, 4), 0, 0, 90, 30, 0,
         {vek2sim::FLYING, 1000, 3, 4, 30, 0, 90, 1500, 500}},
        // 500 m over the north pole, where up is +y, falling at 2 m/s while sliding 1 m/s along
        // x; facing north (global -x there), banked 45 degrees right.
        {"over the pole", false, _V(0, MOON_R + 500, 0), _V(1, -2, 0), 0, 90, 0, 0, 45,
         {vek2sim::FLYING, 500, -2, 1, 0, 45, 0, 1500, 500}},
        // 20 m over (lon 90, lat 0), where up is +z: 6 m/s along the ground (x and y), 0.5 m/s
        // down; facing west, the nose 10 degrees down, banked 20 degrees left.
        {"west, nose down", false, _V(0, 0, MOON_R + 20), _V(3.6, 4.8, -0.5), 90, 0, 270, -10, -20,
         {vek2sim::FLYING, 20, -0.5, 6, -10, -20, 270, 1500, 500}},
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
              "state L landed alt=1.0 vs=0.00 hs=0.00 pitch=0.0 bank=0.0 hdg=90.0 mass=1500.0 "
              "prop=500.0");
    // Figures that round to 0 print without a sign, a heading just short of north as 0.0.
    fly(_V(MOON_R + 1000, 0, 0), _V(-0.004, 0, 0),
        turned(vek2sim::surface_rotation(0, 0, -0.01 * DEG), 0, 0));
    ASSERT_EQ(run("print L\n"), 0) << error.text();
    EXPECT_EQ(sim.log.captured().back(),
              "state L flying alt=1000.0 vs=0.00 hs=0.00 pitch=0.0 bank=0.0 hdg=0.0 mass=1500.0 "
              "prop=500.0");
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
         "s:1: unknown flight figure \"speed\" (status, alt, vs, hs, pitch, bank, hdg, "
         "mass, prop)"},
        {"expect state L alt >= 1", "s:1: \"expect state\" compares with <, > or =, not \">=\""},
        {"expect state L alt > high", "s:1: \"expect state\" value \"high\" is not a number"},
        {"expect state L status < landed",
         "s:1: \"expect state\" takes the status as \"status = landed\" or \"status = flying\""},
        {"expect state L status = crashed",
         "s:1: \"expect state\" takes the status as \"status = landed\" or \"status = flying\""},
        {"expect state L alt >",
         "s:1: \"expect state\" needs a vessel, a figure (status, alt, vs, hs, pitch, bank, "
         "hdg, mass, prop), <, > or = and a value"},
        {"print", "s:1: \"print\" needs one vessel name"},
    };
    for (const Case& c : cases) {
        vek2sim::Script script;
        vek2sim::Error error;
        EXPECT_FALSE(vek2sim::parse_script("s", c.line, script, error)) << c.line;
        EXPECT_EQ(error.text(), c.message);
    }
}

}  // namespace
