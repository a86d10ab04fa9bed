// The vessel's scenario lines through the real host: what it writes after the simulator's own
// lines, how it reads them back (prefix rule, letter case, partial reads), and what it shows
// and does right after loading.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "sim/core/text.h"
#include "vek2_fixture.h"

namespace {

using vek2test::Vek2World;

// The vessel's own state, as loading leaves it.
struct OwnState {
    int gear_status = DOOR_CLOSED;
    double gear_proc = 0.0;
    int ramp_status = DOOR_CLOSED;
    double ramp_proc = 0.0;
    int land_status = DOOR_CLOSED;
    double land_proc = 0.0;
    int engine_on = 0;
};

void expect_state(const VEK2& v, const OwnState& s) {
    EXPECT_EQ(v.gear_status, s.gear_status);
    EXPECT_EQ(v.gear_proc, s.gear_proc);
    EXPECT_EQ(v.ramp_status, s.ramp_status);
    EXPECT_EQ(v.ramp_proc, s.ramp_proc);
    EXPECT_EQ(v.land_status, s.land_status);
    EXPECT_EQ(v.land_proc, s.land_proc);
    EXPECT_EQ(v.engine_on, s.engine_on);
}

TEST(ScenarioState, SavedAfterTheSimulatorsLinesAndLoadedBackToFourDecimals) {
    Vek2World sim(/*with_sound=*/false);
    VEK2& v = sim.vek2("VEK2-1");
    v.gear_status = DOOR_OPENING;
    v.gear_proc = 0.123456;
    v.ramp_status = DOOR_CLOSING;
    v.ramp_proc = 0.5;
    v.land_status = DOOR_OPEN;  // legs out while the gear is not
    v.land_proc = 1.0;
    v.engine_on = 1;
    const std::string saved = Vek2World::saved_lines(v);
    EXPECT_EQ(saved,
              "  landed Moon 0.000000 0.000000 0.000000\n"
              "  prop 0 60000.000\n"  // a full tank: nothing has fired
              "  GEAR 3 0.1235\n"
              "  RAMP 2 0.5000\n"
              "  LAND 1 1.0000\n"
              "  ENGINESTART 1 \n");

    std::vector<std::string> lines;
    for (const std::string& line : vek2sim::split_lines(saved))
        lines.push_back(vek2sim::trim(line));
    VEK2& again = sim.vek2("VEK2-2", lines);
    expect_state(again, {DOOR_OPENING, 0.1235, DOOR_CLOSING, 0.5, DOOR_OPEN, 1.0, 1});
    EXPECT_EQ(Vek2World::saved_lines(again), saved);
}

struct LoadCase {
    const char* name;
    std::vector<std::string> lines;
    OwnState state;
    friend void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }
};

const LoadCase LOAD_CASES[] = {
    {"NoLinesLeaveEverythingClosedAndUnarmed", {}, {}},
    {"LowerCaseKey", {"gear 1 1.0"}, {.gear_status = DOOR_OPEN, .gear_proc = 1.0}},
    {"MixedCaseKeys",
     {"Ramp 3 0.25", "lAnD 2 0.5", "engineStart 1"},
     {.ramp_status = 3, .ramp_proc = 0.25, .land_status = 2, .land_proc = 0.5, .engine_on = 1}},
    // The key is the first four (eleven) characters; the values follow right after them.
    {"ValuesRightAfterTheKey", {"GEAR3 0.5"}, {.gear_status = 3, .gear_proc = 0.5}},
    {"GearboxIsAGearLineWhoseValuesAreNoNumbers", {"gearbox 1 1.0"}, {}},
    {"EngineStartAnyValue", {"ENGINESTART 2"}, {.engine_on = 2}},
    {"StatusWithoutPositionKeepsThePosition",
     {"GEAR 1 0.75", "GEAR 3"},
     {.gear_status = 3, .gear_proc = 0.75}},
    {"ValueThatIsNoNumberChangesNothing",
     {"RAMP 3 0.5", "RAMP open"},
     {.ramp_status = 3, .ramp_proc = 0.5}},
    {"OutOfRangeValuesAreTakenIn",
     {"LAND 7 1.5", "RAMP -1 -0.25"},
     {.ramp_status = -1, .ramp_proc = -0.25, .land_status = 7, .land_proc = 1.5}},
    {"LineShorterThanAKey", {"GEA", "ENGINE 1"}, {}},
};

class ScenarioLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(ScenarioLoad, ReadsWhatTheLinesSay) {
    Vek2World sim(/*with_sound=*/false);
    VEK2& v = sim.vek2("VEK2-1", GetParam().lines);
    expect_state(v, GetParam().state);
}

INSTANTIATE_TEST_SUITE_P(ScenarioState, ScenarioLoad, ::testing::ValuesIn(LOAD_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScenarioState, EveryLineAlsoGoesToTheSimulator) {
    Vek2World sim(/*with_sound=*/false);
    testing::internal::CaptureStderr();
    VEK2& v = sim.vek2("VEK2-1", {"landed Earth 10 20 30", "gearbox 1 1.0", "GEAR 1 1.0"});
    const std::string warnings = testing::internal::GetCapturedStderr();
    EXPECT_EQ(sim.world.find("VEK2-1")->body->name, "Earth");
    // The simulator knows the vessel's own keys and passes over them quietly, but not gearbox.
    EXPECT_NE(warnings.find("does not read \"gearbox 1 1.0\""), std::string::npos) << warnings;
    EXPECT_EQ(warnings.find("\"GEAR 1 1.0\""), std::string::npos) << warnings;
    EXPECT_EQ(v.gear_status, DOOR_OPEN);
}

TEST(ScenarioState, PartsAreShownWhereTheyWereLoadedAndMoveOnFromThereOnTheFirstStep) {
    Vek2World sim(/*with_sound=*/false);
    VEK2& v = sim.vek2("VEK2-1", {"RAMP 3 0.25", "LAND 1 1.0", "GEAR 2 0.5"});
    EXPECT_EQ(sim.animation(v, v.animations.anim_ramp), 0.25);
    EXPECT_EQ(sim.animation(v, v.animations.anim_land), 1.0);
    EXPECT_EQ(sim.animation(v, v.animations.anim_gear), 0.5);  // at 1 - 0.5: the gear is down at 0
    sim.world.step(0.1);                                       // 0.03 a step
    EXPECT_NEAR(sim.animation(v, v.animations.anim_ramp), 0.28, 1e-12);
    EXPECT_NEAR(sim.animation(v, v.animations.anim_gear), 0.53, 1e-12);  // closing: 0.47 shown
    EXPECT_EQ(sim.animation(v, v.animations.anim_land), 1.0);            // out, gear or not
}

TEST(ScenarioState, EngineStartOneArmsFromTheFirstStep) {
    Vek2World sim(/*with_sound=*/false);
    VEK2& v = sim.vek2("VEK2-1", {"ENGINESTART 1"});
    sim.world.step(0.1);
    EXPECT_EQ(sim.def(v).meshes.at(v.handles.mesh_pads_on).visibility, MESHVIS_ALWAYS);
    EXPECT_EQ(sim.def(v).meshes.at(v.handles.mesh_pads_off).visibility, MESHVIS_NEVER);
    EXPECT_EQ(sim.max0(v, v.handles.th_main), 2000000.0);
}

}  // namespace
