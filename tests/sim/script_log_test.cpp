// What a script changes shows in the flight log: the thrust it holds and the control surfaces
// it deflects, which the host keeps for the physics to read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/sdk.h"
#include "sim/core/flight_log.h"
#include "sim/formats/scenario.h"
#include "sim/formats/script.h"
#include "support/sim_world.h"

namespace {

// A test vessel with a main engine, an elevator and two ailerons, and no rudder.
class Plane final : public VESSEL2 {
public:
    Plane(OBJHANDLE h, int fm) : VESSEL2(h, fm) {}
    void clbkSetClassCaps(FILEHANDLE) override {
        SetEmptyMass(1000);
        SetTouchdownPoints(_V(0, -1, 1), _V(-1, -1, -1), _V(1, -1, -1));
        PROPELLANT_HANDLE tank = CreatePropellantResource(500);
        THRUSTER_HANDLE main = CreateThruster(_V(0, 0, -2), _V(0, 0, 1), 1000, tank, 3000);
        CreateThrusterGroup(&main, 1, THGROUP_MAIN);
        CreateControlSurface(AIRCTRL_ELEVATOR, 2, 0.4, _V(0, 0, -5));
        CreateControlSurface(AIRCTRL_AILERON, 1, 0.5, _V(5, 0, -1), AIRCTRL_AXIS_XPOS);
        CreateControlSurface(AIRCTRL_AILERON, 1, 0.5, _V(-5, 0, -1), AIRCTRL_AXIS_XNEG);
    }
};

VESSEL* plane_init(OBJHANDLE h, int fm) {
    return new Plane(h, fm);
}
void plane_exit(VESSEL* v) {
    delete static_cast<Plane*>(v);
}

class ScriptLogTest : public ::testing::Test {
protected:
    ScriptLogTest() {
        sim.add_class("Plane", "PlaneModule", plane_init, plane_exit);
        vek2sim::Scenario scn;
        EXPECT_TRUE(vek2sim::parse_scenario("r.scn", "vessel P Plane\n  landed Moon 0 0 0\nend\n",
                                            scn, error) &&
                    vek2sim::load_scenario(sim.world, scn, error))
            << error.text();
    }
    int run(const std::string& text) {
        vek2sim::Script script;
        EXPECT_TRUE(vek2sim::parse_script("r.script", text, script, error)) << error.text();
        vek2sim::RunSettings settings;
        settings.start_folder = sim.folder.path();
        return vek2sim::run_script(sim.world, script, settings, error);
    }
    // The log's lines that start with `event`.
    std::vector<std::string> events(const std::string& event) const {
        std::vector<std::string> out;
        for (const std::string& l : sim.log.captured())
            if (l.rfind(event + " ", 0) == 0) out.push_back(l);
        return out;
    }
    vek2sim::VesselDefinition& def() { return sim.world.find("P")->def; }

    vek2test::SimWorld sim;
    vek2sim::Error error;
};

TEST_F(ScriptLogTest, ThrustAndControlShowTheLevelsAsGivenAndSetThem) {
    ASSERT_EQ(
        run("thrust P Main 0.5\ncontrol P AILERON -0.25\ncontrol P elevator 1\nthrust P main 0\n"),
        0)
        << error.text();
    EXPECT_EQ(events("thrust"),
              (std::vector<std::string>{"thrust P main 0.500", "thrust P main 0.00"}));
    EXPECT_EQ(events("control"),
              (std::vector<std::string>{"control P aileron -0.250", "control P elevator 1.00"}));
    // Both ailerons take the level; the elevator its own.
    ASSERT_EQ(def().control_surfaces.size(), 3u);
    EXPECT_EQ(def().control_surfaces[0].level, 1.0);
    EXPECT_EQ(def().control_surfaces[1].level, -0.25);
    EXPECT_EQ(def().control_surfaces[2].level, -0.25);
}

// A level shows with three significant digits, rounded, and at least two decimals, so that
// levels that differ in their third digit never read alike.
TEST_F(ScriptLogTest, LevelsShowWithThreeSignificantDigits) {
    struct Case {
        const char* command;  // before the level
        const char* level;    // as written
        const char* shown;    // as logged: rounded by hand to three significant digits
    };
    const Case cases[] = {
        {"thrust P main", "0.0977", "0.0977"},
        {"thrust P main", "0.105", "0.105"},
        {"thrust P main", "0.095", "0.0950"},
        {"thrust P main", "0.09996", "0.100"},         // 0.0999|6 rounds up to 0.1000
        {"thrust P main", "0.000123456", "0.000123"},  // 1.23|456e-4
        {"thrust P main", "0.99951", "1.00"},          // 0.999|51 rounds up to 1.000
        {"thrust P main", "1", "1.00"},
        {"thrust P main", "0", "0.00"},
        {"control P aileron", "-0.0333", "-0.0333"},
        {"control P elevator", "-0", "0.00"},  // no minus sign on nothing
        {"control P elevator", "-1", "-1.00"},
    };
    std::string script;
    std::vector<std::string> wanted;
    for (const Case& c : cases) {
        script += std::string(c.command) + " " + c.level + "\n";
        wanted.push_back(std::string(c.command) + " " + c.shown);
    }
    ASSERT_EQ(run(script), 0) << error.text();
    std::vector<std::string> logged = events("thrust");
    for (const std::string& line : events("control")) logged.push_back(line);
    EXPECT_EQ(logged, wanted);
}

TEST_F(ScriptLogTest, AControlSurfaceKindTheVesselLacksFailsAtItsLineAndTheRunGoesOn) {
    EXPECT_EQ(run("step\ncontrol P rudder 0.5\ncontrol P elevator 0.5\n"), 1);
    EXPECT_EQ(error.text(), "r.script:2: P has no rudder surface");
    EXPECT_EQ(events("control"), std::vector<std::string>{"control P elevator 0.500"});
    EXPECT_EQ(run("control Ghost flap 0.5\n"), 1);
    EXPECT_EQ(error.text(), "r.script:1: no vessel \"Ghost\" to control");
}

TEST(ScriptControlParse, BadControlLinesAreBadInputAtTheirLine) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"control P wing 0.5",
         "s:1: unknown control surface \"wing\" (elevator, rudder, aileron, flap, "
         "elevatortrim, ruddertrim)"},
        {"control P flap 1.5", "s:1: control level \"1.5\" is not a number from -1 to 1"},
        {"control P flap -1.01", "s:1: control level \"-1.01\" is not a number from -1 to 1"},
        {"control P flap", "s:1: \"control\" needs a vessel, a control surface and a level"},
    };
    for (const Case& c : cases) {
        vek2sim::Script script;
        vek2sim::Error error;
        EXPECT_FALSE(vek2sim::parse_script("s", c.line, script, error)) << c.line;
        EXPECT_EQ(error.text(), c.message);
    }
    vek2sim::Script script;
    vek2sim::Error error;
    EXPECT_TRUE(
        vek2sim::parse_script("s", "control P ElevatorTrim -1\ncontrol P flap 1\n", script, error));
}

TEST(FlightLog, TheTimeIsWrittenInFullHoweverLong) {
    struct Case {
        double simt;
        const char* line;
    };
    // 2^110 s is a whole number that a double holds exactly: 34 digits and 3 decimals, longer
    // than any fixed 32-character field.
    const Case cases[] = {
        {0, "0.000 tick A"},
        {1.5, "1.500 tick A"},
        {-2.25, "-2.250 tick A"},
        // Rounded from the exact binary value, as printf rounds: 0.0005 is stored as
        // 5.00000000000000010408e-4, 1.0005 as 1.00049999999999994493.
        {0.0005, "0.001 tick A"},
        {1.0005, "1.000 tick A"},
        {1298074214633706907132624082305024.0, "1298074214633706907132624082305024.000 tick A"},
    };
    vek2sim::FlightLog log(nullptr, true);
    for (const Case& c : cases) log.event(c.simt, "tick", "A");
    ASSERT_EQ(log.captured_lines().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(log.captured_lines()[i], cases[i].line);
}

}  // namespace
