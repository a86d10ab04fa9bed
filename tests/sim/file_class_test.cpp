// A class whose configuration file has no "module" line: the file alone defines it, and the
// simulator's own vessel hands its figures to the host at class set-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "sim/core/constants.h"
#include "support/sim_world.h"

namespace {

using vek2sim::Vessel;

void expect_vector(const VECTOR3& got, const VECTOR3& want, const std::string& what) {
    EXPECT_DOUBLE_EQ(got.x, want.x) << what;
    EXPECT_DOUBLE_EQ(got.y, want.y) << what;
    EXPECT_DOUBLE_EQ(got.z, want.z) << what;
}

class FileClass : public ::testing::Test {
protected:
    void write(const std::string& class_name, const std::string& text) {
        sim.folder.write("config/vessels/" + class_name + ".cfg", text);
    }

    vek2test::SimWorld sim;
};

TEST_F(FileClass, EveryKeyReachesTheVesselsDefinition) {
    // Keys in any letter case, comments of both kinds, and the dock and keys lines of a module's
    // class beside the figures.
    write("Lander",
          "# a lander defined by its file\n"
          "Mass = 250\n"
          "SIZE = 2.5\n"
          "pmi = 1.5 2.5 3.5\n"
          "; drag forward, backward, lateral, vertical\n"
          "cw = 0.3 0.9 1.1 1.2\n"
          "cross_sections = 4 5 6\n"
          "rot_drag = 0.1 0.2 0.3\n"
          "friction = 0.7 0.4\n"
          "touchdown = 0 -2 1  -1 -2 -1  1 -2 -1\n"
          "thruster = hover  0 -1 0  0 2 0  5000 2500\n"
          "thruster = MAIN   0 0 -2  0 0 1  8000 3000\n"
          "thruster = Hover  1 -1 0  3 4 0  5000 2500\n"
          "tank = 500\n"
          "dock = 0 2.5 0  0 1 0  0 0 1\n"
          "keys = LEGS\n");
    const Vessel& v = sim.create("L", "Lander");
    const vek2sim::VesselDefinition& d = v.def;
    EXPECT_EQ(d.empty_mass, 250);
    EXPECT_EQ(d.size, 2.5);
    expect_vector(d.pmi, _V(1.5, 2.5, 3.5), "pmi");
    EXPECT_EQ(d.cw[0], 0.3);
    EXPECT_EQ(d.cw[1], 0.9);
    EXPECT_EQ(d.cw[2], 1.1);
    EXPECT_EQ(d.cw[3], 1.2);
    expect_vector(d.cross_sections, _V(4, 5, 6), "cross sections");
    expect_vector(d.rot_drag, _V(0.1, 0.2, 0.3), "rotational drag");
    // Static and sliding alike in both directions.
    EXPECT_EQ(d.static_friction[0], 0.7);
    EXPECT_EQ(d.static_friction[1], 0.7);
    EXPECT_EQ(d.friction[0], 0.4);
    EXPECT_EQ(d.friction[1], 0.4);
    expect_vector(d.touchdown[0], _V(0, -2, 1), "touchdown 0");
    expect_vector(d.touchdown[2], _V(1, -2, -1), "touchdown 2");

    // One tank, full, the thrusters on it in file order though the tank comes after them.
    ASSERT_EQ(d.propellants.size(), 1u);
    EXPECT_EQ(d.propellants[0].max_mass, 500);
    EXPECT_EQ(d.propellants[0].mass, 500);
    EXPECT_EQ(d.propellants[0].efficiency, 1);
    ASSERT_EQ(d.thrusters.size(), 3u);
    expect_vector(d.thrusters[0].pos, _V(0, -1, 0), "thruster 0 position");
    expect_vector(d.thrusters[0].dir, _V(0, 1, 0), "(0, 2, 0) made a unit vector");
    // (3, 4, 0) / 5, the 3-4-5 triangle.
    expect_vector(d.thrusters[2].dir, _V(0.6, 0.8, 0), "(3, 4, 0) made a unit vector");
    EXPECT_EQ(d.thruster_max0[1], 8000);
    EXPECT_EQ(d.thrusters[1].isp0, 3000);
    for (const vek2sim::Thruster& t : d.thrusters) EXPECT_EQ(t.propellant, 0);
    // A group for each name, in the order the file first names it: hover (0 and 2), then main.
    ASSERT_EQ(d.groups.size(), 2u);
    EXPECT_EQ(d.groups[0].type, THGROUP_HOVER);
    EXPECT_EQ(d.groups[0].thrusters, (std::vector<int>{0, 2}));
    EXPECT_EQ(d.groups[1].type, THGROUP_MAIN);
    EXPECT_EQ(d.groups[1].thrusters, (std::vector<int>{1}));

    ASSERT_EQ(d.docks.size(), 1u);
    EXPECT_EQ(v.vclass->scenario_keys, (std::vector<std::string>{"LEGS"}));
    // Set up through the SDK's own operations, as a module's vessel is: a full tank (-1) of
    // efficiency 1.
    const std::vector<std::string> calls = sim.world.events().calls("L");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "CreatePropellantResource 500, -1, 1"),
              calls.end());
}

TEST_F(FileClass, KeysLeftOutTakeTheFiguresOfASolidBallOfTheVesselsSize) {
    write("Ball", "mass = 50\nsize = 2\n");
    const vek2sim::VesselDefinition& d = sim.create("B", "Ball").def;
    // A solid ball of radius 2 m: 0.4 r^2 = 1.6 m^2 per unit mass, pi r^2 = 12.566 m^2 seen from
    // any side; no drag; friction 0.5 and 0.5.
    expect_vector(d.pmi, _V(1.6, 1.6, 1.6), "pmi");
    expect_vector(d.cross_sections, _V(4 * vek2sim::PI, 4 * vek2sim::PI, 4 * vek2sim::PI),
                  "cross sections");
    for (double cw : d.cw) EXPECT_EQ(cw, 0);
    expect_vector(d.rot_drag, _V(0, 0, 0), "rotational drag");
    EXPECT_EQ(d.static_friction[0], 0.5);
    EXPECT_EQ(d.friction[1], 0.5);
    // A triangle 2 m under the centre: ahead by r/2, behind and to each side by r/2.
    expect_vector(d.touchdown[0], _V(0, -2, 1), "touchdown 0");
    expect_vector(d.touchdown[1], _V(-1, -2, -1), "touchdown 1");
    expect_vector(d.touchdown[2], _V(1, -2, -1), "touchdown 2");
    EXPECT_EQ(d.propellants.size(), 0u);
    EXPECT_EQ(d.thrusters.size(), 0u);
    EXPECT_EQ(d.groups.size(), 0u);
}

TEST_F(FileClass, ABadLineIsAnErrorNamingFileAndLine) {
    struct Case {
        const char* name;
        const char* text;  // after "mass = 100" on line 1, unless it holds its own mass line
        const char* at;    // after "NAME.cfg"
    };
    const Case cases[] = {
        {"TooFewNumbers", "pmi = 1 2\n", ":2: \"pmi\" needs three numbers: X Y Z (it has two)"},
        {"TooManyNumbers", "size = 1 2\n", ":2: \"size\" needs one number: M (it has two)"},
        {"NotANumber", "cw = 0.5 0.5 x 0.5\n",
         ":2: \"cw\" needs four numbers: ZPOS ZNEG X Y; \"x\" is not a number"},
        {"NotFinite", "size = 1e999\n", ":2: \"size\" needs one number: M; \"1e999\" is not"},
        {"MassZero", "#\nmass = 0\n", ":2: \"mass\" must be more than 0, not 0"},
        {"SizeNegative", "size = -1\n", ":2: \"size\" must be more than 0, not -1"},
        {"PmiZero", "pmi = 1 0 1\n", ":2: \"pmi\" Y must be more than 0, not 0"},
        {"CwNegative", "cw = 1 1 1 -0.1\n", ":2: \"cw\" Y must be 0 or more, not -0.1"},
        {"CrossSectionNegative", "cross_sections = 1 1 -2\n",
         ":2: \"cross_sections\" Z must be 0 or more, not -2"},
        {"RotDragNegative", "rot_drag = -1 0 0\n", ":2: \"rot_drag\" X must be 0 or more, not -1"},
        {"FrictionNegative", "friction = 0.5 -0.1\n",
         ":2: \"friction\" SLIDING must be 0 or more, not -0.1"},
        {"StaticBelowSliding", "friction = 0.3 0.5\n",
         ":2: \"friction\" STATIC must be at least SLIDING, not 0.3 below 0.5"},
        {"TouchdownEightNumbers", "touchdown = 0 -1 1  -1 -1 -1  1 -1\n",
         ":2: \"touchdown\" needs nine numbers: X1 Y1 Z1 X2 Y2 Z2 X3 Y3 Z3 (it has eight)"},
        {"TankZero", "tank = 0\n", ":2: \"tank\" must be more than 0, not 0"},
        {"KeyTwice", "size = 1\nSize = 2\n", ":3: \"size\" is given twice (first on line 2)"},
        {"UnknownGroup", "tank = 10\nthruster = sideways 0 0 0  1 0 0  10 100\n",
         ":3: \"thruster\" GROUP \"sideways\" is none of main, retro, hover, pitchup"},
        {"ThrusterTooFewWords", "tank = 10\nthruster = main 0 0 0  0 0 1  10\n",
         ":3: \"thruster\" needs a group and eight numbers: GROUP PX PY PZ DX DY DZ MAXTHRUST ISP "
         "(it has eight words)"},
        {"ThrusterNotANumber", "tank = 10\nthruster = main 0 0 0  0 0 z  10 100\n",
         ":3: \"thruster\" needs a group and eight numbers: GROUP PX PY PZ DX DY DZ MAXTHRUST "
         "ISP; \"z\" is not a number"},
        {"ThrusterPointsNowhere", "tank = 10\nthruster = main 0 0 0  0 0 0  10 100\n",
         ":3: the thruster's direction is (0, 0, 0)"},
        {"ThrusterNoThrust", "tank = 10\nthruster = main 0 0 0  0 0 1  0 100\n",
         ":3: \"thruster\" MAXTHRUST must be more than 0, not 0"},
        {"ThrusterNoExhaustVelocity", "tank = 10\nthruster = main 0 0 0  0 0 1  10 -3\n",
         ":3: \"thruster\" ISP must be more than 0, not -3"},
        {"ThrusterWithoutTank", "size = 1\nthruster = retro 0 0 0  0 0 -1  10 100\n",
         ":3: a thruster needs the class's tank, and it has no \"tank = KG\" line"},
        {"NoMass", "#\nsize = 2\n", ": a class without a module needs a mass (\"mass = KG\")"},
        {"ModuleWithoutName", "#\nmodule =\n", ":2: \"module\" needs a module name"},
    };
    for (const Case& c : cases) {
        const std::string text(c.text);
        write(c.name, text.starts_with("#") ? text : "mass = 100\n" + text);
        vek2sim::Error error;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(sim.classes.load(c.name, error), nullptr) << c.name;
        // Bad input gets its one message, and nothing on standard error.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_NE(error.text().find(std::string(c.name) + ".cfg" + c.at), std::string::npos)
            << c.name << " gave: " << error;
    }
}

TEST_F(FileClass, AnUnknownKeyIsPassedOverWithAWarningNamingFileAndLine) {
    // Passed over as a module's class passes over keys it does not use, but told: in a class
    // that its file alone defines, it is most likely a figure misspelt.
    write("Typo", "mass = 100\nsise = 2\nthrust main\n");
    ::testing::internal::CaptureStderr();
    vek2sim::Error error;
    const vek2sim::VesselClass* vc = sim.classes.load("Typo", error);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(vc, nullptr) << error;
    EXPECT_EQ(vc->file->size, 1);
    const std::string file = platform::native_path("config\\vessels\\Typo.cfg");
    EXPECT_EQ(err, "vek2sim: " + file +
                       ":2: warning: a class without a module does not read \"sise = 2\"; line "
                       "passed over\nvek2sim: " +
                       file +
                       ":3: warning: a class without a module does not read \"thrust main\"; "
                       "line passed over\n");
}

}  // namespace
