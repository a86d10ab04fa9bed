// The suit's controls of the crew add-on's vessel class UMmu, through the real host and the
// module library as vek2sim loads it: walking and turning on the ground at the suit's pace and
// rate, the jets' thrust, the vertical speeds they hold and their tank running out, and what a
// saved member keeps. The Moon is the shipped one made a still sphere (no turn, no J2), so that
// the figures follow from its radius and GM by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/platform/platform.h"
#include "host/sdk.h"
#include "sim/core/flight_figures.h"
#include "sim/core/input.h"
#include "sim/formats/scenario.h"
#include "support/sim_world.h"

namespace {

using vek2test::MOON_GM;
using vek2test::MOON_R;

constexpr double PI = 3.14159265358979323846;
constexpr double DT = 0.05;
constexpr const char* ANN = "UMmu_Capt-Ann_Lee";

// Ann Lee weighs 74 kg; her suit 80 kg and the jets' full tank 15 kg: 169 kg in all, 154 kg
// with the tank empty. The jets give 1.5 times her weight on the Moon's 1.625 m/s^2 with a full
// tank: 1.5 x 1.625 x 169 = 411.9375 N, at 2200 m/s of specific impulse.
constexpr double FULL_MASS = 74 + 80 + 15;
constexpr double EMPTY_MASS = 74 + 80;
constexpr double JET_THRUST = 1.5 * 1.625 * FULL_MASS;
constexpr double ISP = 2200;

// Her record file, as the VEK2 writes it before it lets her out: name, mesh, age 38, pulse 65,
// value 100, weight 74 kg.
std::string ann_lee_record() {
    std::string bytes(104, '\0');
    bytes.replace(0, 17, "UMmu_Capt-Ann Lee");
    bytes.replace(40, 10, "ummu/ummup");
    const int numbers[][2] = {{80, 38}, {84, 65}, {88, 100}, {92, 74}};
    for (const auto& [offset, n] : numbers) bytes[offset] = static_cast<char>(n);
    return bytes;
}

// Gravity of the still Moon at `height` metres above its surface, m/s^2.
double moon_gravity(double height) {
    return MOON_GM / ((MOON_R + height) * (MOON_R + height));
}

class Suit : public ::testing::Test {
protected:
    Suit() : sim(vek2test::SimWorld::still_bodies()) {
        const std::string module = platform::native_path("modules\\UMmu.dll");
        const std::string cfg = platform::native_path("config\\vessels\\UMmu.cfg");
        for (const std::string& file : {module, cfg}) {
            const std::filesystem::path to = std::filesystem::path(sim.folder.path()) / file;
            std::filesystem::create_directories(to.parent_path());
            std::filesystem::copy_file(std::string(VEK2_TEST_ROOT "/") + file, to);
        }
        sim.folder.write("config/UMmutmp.cfg", ann_lee_record());
    }

    // Ann Lee standing at longitude 0, latitude 0, facing north, with the focus.
    vek2sim::Vessel& standing() {
        vek2sim::Vessel& v = sim.create(ANN, "UMmu");
        VESSELSTATUS s{};
        s.status = 1;
        s.rbody = v.body->handle;
        s.fuel = 1;
        apply_status(sim.world, v, s);
        sim.world.set_focus(&v);
        return v;
    }

    // Ann Lee at rest `height` metres above the Moon's north pole, upright, with the focus.
    vek2sim::Vessel& in_the_air(double height) {
        vek2sim::Vessel& v = sim.create(ANN, "UMmu");
        VESSELSTATUS s{};
        s.status = 0;
        s.rbody = v.body->handle;
        s.rpos = _V(0, MOON_R + height, 0);
        s.fuel = 1;
        apply_status(sim.world, v, s);
        sim.world.set_focus(&v);
        return v;
    }

    void keys(const char* names) {
        for (const char* k = names; *k; ++k)
            vek2sim::press_key(sim.world, key_code(*k), false, false);
    }
    // The scan codes of the suit's keys, by letter.
    static unsigned key_code(char name) {
        static const std::pair<char, unsigned> CODES[] = {
            {'W', OAPI_KEY_W}, {'S', OAPI_KEY_S}, {'A', OAPI_KEY_A}, {'D', OAPI_KEY_D},
            {'X', OAPI_KEY_X}, {'R', OAPI_KEY_R}, {'H', OAPI_KEY_H}, {'F', OAPI_KEY_F},
        };
        for (const auto& [letter, code] : CODES)
            if (letter == name) return code;
        ADD_FAILURE() << "no suit key " << name;
        return 0;
    }

    void seconds(double t) {
        for (int i = 0, n = static_cast<int>(std::lround(t / DT)); i < n; ++i) sim.world.step(DT);
    }

    vek2sim::FlightFigures figures(const vek2sim::Vessel& v) { return vek2sim::flight_figures(v); }

    vek2test::SimWorld sim;
};

// What some keys do to a member who stands at longitude 0, latitude 0 facing north, over a
// time: where she stands then (metres north and east along the ground) and which way she faces.
struct WalkCase {
    const char* name;
    const char* keys;
    double seconds;
    double north, east;  // m
    double heading;      // degrees
};

// 1.4 m/s for 10 s is 14 m; 45 deg/s for 2 s is 90 deg. Walking while turning right for 2 s
// makes a quarter of a circle of radius 1.4 / (pi / 4) = 1.78254 m: as far north as east.
const double QUARTER = 1.4 / (PI / 4);
const WalkCase WALK_CASES[] = {
    {"w_walks_forward", "W", 10, 14, 0, 0},
    {"w_twice_keeps_the_pace", "WW", 10, 14, 0, 0},
    {"s_walks_back", "S", 10, -14, 0, 0},
    {"s_after_w_stands", "WS", 10, 0, 0, 0},
    {"x_stops_the_walk", "WX", 10, 0, 0, 0},
    {"d_turns_right", "D", 2, 0, 0, 90},
    {"a_turns_left", "A", 2, 0, 0, 270},
    {"a_after_d_stops_the_turn", "DA", 2, 0, 0, 0},
    {"d_then_w_walks_a_quarter_circle", "DW", 2, QUARTER, QUARTER, 90},
};

void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.name;
}

class Walking : public Suit, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(Walking, GoesAtThePaceAndTurnsAtTheRate) {
    const WalkCase& c = GetParam();
    vek2sim::Vessel& v = standing();
    keys(c.keys);
    seconds(c.seconds);
    // On the ground all the while: the walk is her feet's, not a flight.
    EXPECT_EQ(v.status, vek2sim::LANDED);
    EXPECT_NEAR(v.latitude * MOON_R, c.north, 1e-3);
    EXPECT_NEAR(v.longitude * MOON_R, c.east, 1e-3);
    EXPECT_NEAR(figures(v).hdg, c.heading, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Keys, Walking, ::testing::ValuesIn(WALK_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Suit, TurnedRightSheWalksEast) {
    vek2sim::Vessel& v = standing();
    keys("D");
    seconds(2);
    keys("XW");
    seconds(10);
    EXPECT_NEAR(v.latitude * MOON_R, 0, 1e-3);
    EXPECT_NEAR(v.longitude * MOON_R, 14, 1e-3);
    EXPECT_NEAR(figures(v).hdg, 90, 1e-6);
}

TEST_F(Suit, LegsDoNothingInTheAirAndLeavingTheGroundStopsTheWalk) {
    vek2sim::Vessel& in_air = in_the_air(100);
    const double heading = figures(in_air).hdg;
    keys("WD");
    seconds(1);
    EXPECT_EQ(sim.world.display().hud_text,
              "in the air, jets off | jets: press F to come down slowly");
    // Falling straight down, turning not: 1 s from rest at 1.6228 m/s^2 (100 m up).
    const vek2sim::FlightFigures f = figures(in_air);
    EXPECT_NEAR(f.vs, -moon_gravity(100) * 1.0, 1e-3);
    EXPECT_NEAR(f.hs, 0, 1e-9);
    EXPECT_NEAR(f.hdg, heading, 1e-9);
    ASSERT_TRUE(sim.world.delete_vessel(in_air));
    sim.world.step(DT);

    // Walking when the jets lift her off: 1 s of walking is 1.4 m north, and the step in which
    // she lifts off begins on her feet, 0.07 m more; she walks no more, and not again when she
    // is down.
    vek2sim::Vessel& v = standing();
    keys("W");
    seconds(1);
    keys("R");
    seconds(1);
    EXPECT_EQ(v.status, vek2sim::FLYING);
    keys("F");
    seconds(10);
    ASSERT_EQ(v.status, vek2sim::LANDED);
    EXPECT_EQ(sim.world.display().hud_text, "standing, jets off");
    const double landed_at = v.latitude;
    EXPECT_NEAR(landed_at * MOON_R, 1.47, 0.01);
    seconds(2);
    EXPECT_EQ(v.latitude, landed_at);
}

TEST_F(Suit, JetsGiveOneAndAHalfHerMoonWeightFromTheirOwnTank) {
    vek2sim::Vessel& v = in_the_air(1000);
    ASSERT_EQ(v.def.thrusters.size(), 1u);
    EXPECT_DOUBLE_EQ(v.def.thruster_max0[0], JET_THRUST);
    EXPECT_EQ(v.def.thrusters[0].isp0, ISP);
    ASSERT_NE(v.def.group(THGROUP_HOVER), nullptr);
    EXPECT_EQ(v.def.group(THGROUP_HOVER)->thrusters, std::vector<int>{0});
    ASSERT_EQ(v.def.propellants.size(), 1u);
    EXPECT_EQ(v.def.propellants[0].max_mass, 15.0);
    EXPECT_EQ(v.def.propellants[0].mass, 15.0);

    // With the jets off the hover group is the simulator user's: held at full, it lifts her.
    // By the rocket equation, after 1 s of 0.18724 kg/s: v = 2200 ln(169 / 168.81276) - g t, g
    // 1000 m up 1.62303 m/s^2: 2.43849 - 1.62303 = 0.81546 m/s.
    sim.world.hold_thrust(v, THGROUP_HOVER, 1.0);
    seconds(1);
    const double burn = JET_THRUST / ISP;  // 0.187244 kg/s
    EXPECT_NEAR(figures(v).vs, ISP * std::log(FULL_MASS / (FULL_MASS - burn)) - moon_gravity(1000),
                2e-3);
    EXPECT_NEAR(v.def.propellants[0].mass, 15 - burn, 1e-9);

    // At full thrust the tank lasts 15 / 0.187244 = 80.11 s: full at 80 s, empty at 80.2 s.
    seconds(79);
    EXPECT_NEAR(v.def.propellants[0].mass, 15 - 80 * burn, 1e-6);
    seconds(0.2);
    EXPECT_EQ(v.def.propellants[0].mass, 0.0);
    EXPECT_EQ(sim.world.display().hud_text, "in the air, jets empty");
    // Nothing pushes her now: a second later she rises 1.62 m/s slower.
    const double vs = figures(v).vs;
    seconds(1);
    EXPECT_NEAR(figures(v).vs - vs, -1.62, 0.01);
}

// The vertical speed that the jets hold, reached within 15 s from rest: the regulator is
// critically damped with a time of 2 s, the gap falls as (1 - t / 2 s) e^(-t / 2 s), and after
// 15 s 0.4 % of it is left. 50 km up the Moon pulls 4.9048695e12 / 1787.4 km^2 = 1.5353 m/s^2,
// 0.09 m/s^2 less than the 1.625 that the jets start from: the regulator's trim takes it up.
struct HoldCase {
    const char* name;
    const char* keys;
    double height;  // m
    double vs;      // m/s
    const char* hud;
};

const HoldCase HOLD_CASES[] = {
    {"r_rises_at_1_m_s", "R", 500, 1.0, "in the air, jets rising 1.0 m/s, 14 kg left"},
    {"h_hovers", "H", 500, 0.0, "in the air, jets hovering, 14 kg left"},
    {"f_comes_down_at_1_m_s", "F", 500, -1.0, "in the air, jets coming down 1.0 m/s, 14 kg left"},
    {"h_after_r_hovers", "RH", 500, 0.0, "in the air, jets hovering, 14 kg left"},
    {"h_hovers_where_gravity_is_weaker", "H", 50e3, 0.0, "in the air, jets hovering, 14 kg left"},
};

void PrintTo(const HoldCase& c, std::ostream* os) {
    *os << c.name;
}

class Jets : public Suit, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(Jets, HoldTheirVerticalSpeed) {
    const HoldCase& c = GetParam();
    vek2sim::Vessel& v = in_the_air(c.height);
    keys(c.keys);
    seconds(15);
    EXPECT_NEAR(figures(v).vs, c.vs, 0.01);
    EXPECT_EQ(sim.world.display().hud_text, c.hud);
}

INSTANTIATE_TEST_SUITE_P(Keys, Jets, ::testing::ValuesIn(HOLD_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Suit, HoveringEmptiesTheTankInTwoMinutes) {
    // Hovering, the jets carry her weight, m g, burning m g / 2200: m falls as e^(-g t / 2200),
    // from 169 to 154 kg in 2200 / g ln(169 / 154) = 125.92 s at g = 1.62397 m/s^2 (500 m up).
    vek2sim::Vessel& v = in_the_air(500);
    const double g = moon_gravity(500);
    const double endurance = ISP / g * std::log(FULL_MASS / EMPTY_MASS);
    keys("H");
    seconds(124);
    EXPECT_NEAR(figures(v).vs, 0, 0.01);
    EXPECT_NEAR(figures(v).alt, 500, 0.5);
    EXPECT_NEAR(v.def.propellants[0].mass, FULL_MASS * std::exp(-g * 124 / ISP) - EMPTY_MASS, 0.01);
    seconds(endurance - 124 + 0.1);
    EXPECT_EQ(v.def.propellants[0].mass, 0.0);
    EXPECT_EQ(sim.world.display().hud_text, "in the air, jets empty");
    const double vs = figures(v).vs;
    seconds(2);
    EXPECT_NEAR(figures(v).vs - vs, -2 * g, 0.01);
}

TEST_F(Suit, JetsGoOffOnceSheStandsUnlessRising) {
    vek2sim::Vessel& v = standing();
    // Hovering or coming down on the ground is standing.
    for (const char* k : {"H", "F"}) {
        keys(k);
        sim.world.step(DT);
        EXPECT_EQ(v.status, vek2sim::LANDED) << k;
        EXPECT_EQ(v.def.thruster_levels[0], 0.0) << k;
        EXPECT_EQ(v.def.propellants[0].mass, 15.0) << k;
        EXPECT_EQ(sim.world.display().hud_text, "standing, jets off") << k;
    }
    keys("R");
    sim.world.step(DT);
    EXPECT_EQ(v.status, vek2sim::FLYING);
}

TEST_F(Suit, OtherKeysAreNotTheSuits) {
    standing();
    for (unsigned k : {OAPI_KEY_Q, OAPI_KEY_E, OAPI_KEY_G, OAPI_KEY_1, OAPI_KEY_ESCAPE})
        EXPECT_EQ(vek2sim::press_key(sim.world, k, false, false), 0) << k;
    for (char k : std::string("WSADXRHF"))
        EXPECT_EQ(vek2sim::press_key(sim.world, key_code(k), false, false), 1) << k;
}

// Nobody falls for a save: a member saved while she hovers hovers on after the load.
TEST_F(Suit, SavedWhileHoveringSheHoversOnAfterALoad) {
    vek2sim::Vessel& v = in_the_air(500);
    keys("H");
    seconds(5);
    const std::string saved = vek2sim::save_scenario(sim.world);
    EXPECT_NE(saved.find("  UMMUJETS 2\n"), std::string::npos) << saved;
    ASSERT_TRUE(sim.world.delete_vessel(v));
    sim.world.step(DT);

    vek2sim::Scenario scn;
    vek2sim::Error error;
    ASSERT_TRUE(vek2sim::parse_scenario("saved.scn", saved, scn, error)) << error.text();
    ASSERT_TRUE(vek2sim::load_scenario(sim.world, scn, error)) << error.text();
    vek2sim::Vessel* again = sim.world.find(ANN);
    ASSERT_NE(again, nullptr);
    seconds(10);
    EXPECT_NEAR(figures(*again).vs, 0, 0.01);
    EXPECT_NEAR(figures(*again).alt, 500, 0.5);
}

}  // namespace
