// The step update through the real host: the doors (gear, ramp, legs) with their timing and
// resting statuses, the legs that wait for the gear, the engines-armed switch and the streams
// under the extended gear.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "vek2_fixture.h"

namespace {

using animation::Vek2Animations;

using vek2test::Vek2World;

// --- Door timing ---------------------------------------------------------------------------

// One of the three doors, as the scenario loads it and as the vessel and host hold it.
struct Door {
    const char* key;
    DoorStatus VEK2::*status;
    double VEK2::*proc;
    unsigned Vek2Animations::*anim;
    const char* other_line;  // what the door needs to move: the legs move only with the gear out
    bool shown_reversed;     // the gear's animation is at rest with the gear down, at 1 - position
};

const Door DOORS[] = {
    {"GEAR", &VEK2::gear_status, &VEK2::gear_proc, &Vek2Animations::anim_gear, "", true},
    {"RAMP", &VEK2::ramp_status, &VEK2::ramp_proc, &Vek2Animations::anim_ramp, "", false},
    {"LAND", &VEK2::land_status, &VEK2::land_proc, &Vek2Animations::anim_land, "GEAR 1 1.0000",
     false},
};

// A door loaded at a status and position, then stepped `steps` times by `dt`.
struct DoorCase {
    const char* name;
    int status;
    double proc;
    double dt;
    int steps;
    int status_after;
    double proc_after;
    bool animated;  // the door's animation is set (a resting door's is left alone)
    friend void PrintTo(const DoorCase& c, std::ostream* os) { *os << c.name; }
};

// 0.3 of a stroke per second: a step of 0.1 s moves 0.03; 33 steps reach 0.99, the 34th reaches
// 1.0 (1.02 cut to 1), and the 35th finds it there and gives the resting status.
const DoorCase DOOR_CASES[] = {
    {"OpeningMoves003PerStepOf01s", DOOR_OPENING, 0.0, 0.1, 10, DOOR_OPENING, 0.3, true},
    {"OpeningReachesOneOnStep34", DOOR_OPENING, 0.0, 0.1, 34, DOOR_OPENING, 1.0, true},
    {"OpeningIsOpenOnStep35", DOOR_OPENING, 0.0, 0.1, 35, DOOR_OPEN, 1.0, true},
    {"ClosingReachesZeroOnStep34", DOOR_CLOSING, 1.0, 0.1, 34, DOOR_CLOSING, 0.0, true},
    {"ClosingIsClosedOnStep35", DOOR_CLOSING, 1.0, 0.1, 35, DOOR_CLOSED, 0.0, true},
    // 0.3 x 0.5 s = 0.15 a step: 0.5, 0.35, 0.2, 0.05, then 0 rather than -0.1.
    {"ClosingStopsAtZero", DOOR_CLOSING, 0.5, 0.5, 4, DOOR_CLOSING, 0.0, true},
    // 0.3 x 10 s = 3 in one step, cut to 1.
    {"OpeningStopsAtOne", DOOR_OPENING, 0.0, 10.0, 1, DOOR_OPENING, 1.0, true},
    {"ZeroStepMovesNothing", DOOR_OPENING, 0.5, 0.0, 5, DOOR_OPENING, 0.5, true},
    {"ZeroStepStillGivesOpen", DOOR_OPENING, 1.0, 0.0, 1, DOOR_OPEN, 1.0, true},
    {"ZeroStepStillGivesClosed", DOOR_CLOSING, 0.0, 0.0, 1, DOOR_CLOSED, 0.0, true},
    {"LoadedMinusOneNeverMoves", -1, 0.5, 0.1, 50, -1, 0.5, false},
    {"LoadedTwoClosesFromHalf", 2, 0.5, 0.1, 10, DOOR_CLOSING, 0.2, true},
    {"LoadedFiveOpensLikeOpening", 5, 0.0, 0.1, 34, 5, 1.0, true},
    {"LoadedFiveEndsOpen", 5, 0.0, 0.1, 35, DOOR_OPEN, 1.0, true},
    {"OpeningAtOneIsOpenOnFirstStep", DOOR_OPENING, 1.0, 0.1, 1, DOOR_OPEN, 1.0, true},
    {"OpenAtHalfStaysAtHalf", DOOR_OPEN, 0.5, 0.1, 20, DOOR_OPEN, 0.5, false},
    {"ClosedAtAThirdStays", DOOR_CLOSED, 0.3, 0.1, 20, DOOR_CLOSED, 0.3, false},
};

class DoorTiming : public ::testing::TestWithParam<DoorCase> {};

// Each case for each door: all three follow the same rule, each with its own animation.
TEST_P(DoorTiming, PositionStatusAndAnimationAfterTheSteps) {
    const DoorCase& c = GetParam();
    const double UNTOUCHED = -7.0;  // an animation state that no step would set
    for (const Door& door : DOORS) {
        SCOPED_TRACE(door.key);
        Vek2World sim(/*with_sound=*/false);
        char line[64];
        std::snprintf(line, sizeof line, "%s %d %.4f", door.key, c.status, c.proc);
        VEK2& v = sim.vek2("VEK2-1", {door.other_line, line});
        v.SetAnimation(v.animations.*door.anim, UNTOUCHED);
        for (int i = 0; i < c.steps; ++i) sim.world.step(c.dt);
        EXPECT_EQ(v.*door.status, c.status_after);
        EXPECT_NEAR(v.*door.proc, c.proc_after, 1e-12);
        const double shown = door.shown_reversed ? 1 - c.proc_after : c.proc_after;
        EXPECT_NEAR(sim.animation(v, v.animations.*door.anim), c.animated ? shown : UNTOUCHED,
                    1e-12);
    }
}

INSTANTIATE_TEST_SUITE_P(Step, DoorTiming, ::testing::ValuesIn(DOOR_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Legs and gear -------------------------------------------------------------------------

TEST(Step, LegsWaitForTheGearAndMoveOnTheStepItIsOut) {
    Vek2World sim(/*with_sound=*/false);
    VEK2& v = sim.vek2("VEK2-1", {"LAND 3 0.0000"});
    for (int i = 0; i < 20; ++i) sim.world.step(0.1);
    EXPECT_EQ(v.land_status, DOOR_OPENING);
    EXPECT_EQ(v.land_proc, 0.0);

    v.gear_status = DOOR_OPENING;
    for (int i = 0; i < 33; ++i) sim.world.step(0.1);
    EXPECT_EQ(v.land_proc, 0.0);  // the gear at 0.99
    sim.world.step(0.1);          // the gear reaches 1 in this step, before the legs move
    EXPECT_NEAR(v.land_proc, 0.03, 1e-12);
    sim.world.step(0.1);
    EXPECT_NEAR(v.land_proc, 0.06, 1e-12);
}

TEST(Step, LegsHaltInMidStrokeWhileTheGearRetractsAndGoOnWhenItIsOutAgain) {
    Vek2World sim(/*with_sound=*/false);
    VEK2& v = sim.vek2("VEK2-1", {"GEAR 1 1.0000", "LAND 3 0.0000"});
    for (int i = 0; i < 10; ++i) sim.world.step(0.1);
    ASSERT_NEAR(v.land_proc, 0.3, 1e-12);  // 10 x 0.03

    v.gear_status = DOOR_CLOSING;
    for (int i = 0; i < 50; ++i) sim.world.step(0.1);
    EXPECT_EQ(v.gear_status, DOOR_CLOSED);
    EXPECT_EQ(v.land_status, DOOR_OPENING);
    EXPECT_NEAR(v.land_proc, 0.3, 1e-12);
    EXPECT_NEAR(sim.animation(v, v.animations.anim_land), 0.3, 1e-12);

    v.gear_status = DOOR_OPENING;
    for (int i = 0; i < 34; ++i) sim.world.step(0.1);  // out again on the 34th, legs move with it
    EXPECT_NEAR(v.land_proc, 0.33, 1e-12);
}

TEST(Step, ExtendedLegsStayOutWhenTheGearRetracts) {
    Vek2World sim(/*with_sound=*/false);
    VEK2& v = sim.vek2("VEK2-1", {"GEAR 2 1.0000", "LAND 1 1.0000"});
    for (int i = 0; i < 40; ++i) sim.world.step(0.1);
    EXPECT_EQ(v.gear_status, DOOR_CLOSED);
    EXPECT_EQ(v.land_status, DOOR_OPEN);
    EXPECT_EQ(v.land_proc, 1.0);
}

// --- Engines-armed switch ------------------------------------------------------------------

class EngineSwitch : public ::testing::Test {
protected:
    UINT visibility(unsigned mesh) { return sim.def(v).meshes.at(mesh).visibility; }
    double main_max0() { return sim.max0(v, v.handles.th_main); }
    double retro_max0() { return sim.max0(v, v.handles.th_retro); }
    double main_level() const { return Vek2World::level(v.handles.th_main); }
    double retro_level() const { return Vek2World::level(v.handles.th_retro); }

    Vek2World sim{/*with_sound=*/false};
    VEK2& v = sim.vek2("VEK2-1");
    vek2sim::Vessel& host = *sim.world.find("VEK2-1");
};

TEST_F(EngineSwitch, ArmedShowsThePadsOnMeshAndGivesTheMainEngineItsThrust) {
    v.engine_on = 1;
    sim.world.hold_thrust(host, THGROUP_MAIN, 1.0);
    sim.world.step(0.1);
    EXPECT_EQ(visibility(v.handles.mesh_pads_on), MESHVIS_ALWAYS);
    EXPECT_EQ(visibility(v.handles.mesh_pads_off), MESHVIS_NEVER);
    EXPECT_EQ(main_max0(), 2000000.0);
    EXPECT_EQ(main_level(), 1.0);

    // Applied on every step, not only when the switch changes.
    v.SetMeshVisibilityMode(v.handles.mesh_pads_on, MESHVIS_NEVER);
    v.SetThrusterMax0(v.handles.th_main, 5.0);
    sim.world.step(0.1);
    EXPECT_EQ(visibility(v.handles.mesh_pads_on), MESHVIS_ALWAYS);
    EXPECT_EQ(main_max0(), 2000000.0);
}

TEST_F(EngineSwitch, UnarmedCutsTheMainEngineOnEveryStepAndLeavesTheOthers) {
    sim.world.hold_thrust(host, THGROUP_MAIN, 1.0);
    sim.world.hold_thrust(host, THGROUP_RETRO, 1.0);
    for (int i = 0; i < 3; ++i) {
        sim.world.step(0.1);  // the held main level is set again at the start of each step
        EXPECT_EQ(main_level(), 0.0);
        EXPECT_EQ(main_max0(), 0.0);
    }
    EXPECT_EQ(visibility(v.handles.mesh_pads_on), MESHVIS_NEVER);
    EXPECT_EQ(visibility(v.handles.mesh_pads_off), MESHVIS_ALWAYS);
    EXPECT_EQ(retro_level(), 1.0);
    EXPECT_EQ(retro_max0(), 2000000.0);
}

TEST(Step, EngineSwitchOfAnyOtherValueTouchesNothingUntilTheKeySetsIt) {
    Vek2World sim(/*with_sound=*/false);
    VEK2& v = sim.vek2("VEK2-1", {"ENGINESTART 2"});
    const auto& meshes = sim.def(v).meshes;
    sim.world.hold_thrust(*sim.world.find("VEK2-1"), THGROUP_MAIN, 1.0);
    for (int i = 0; i < 3; ++i) sim.world.step(0.1);
    // As class set-up left them: both pad meshes hidden, the main engine at full thrust.
    EXPECT_EQ(meshes.at(v.handles.mesh_pads_on).visibility, MESHVIS_NEVER);
    EXPECT_EQ(meshes.at(v.handles.mesh_pads_off).visibility, MESHVIS_NEVER);
    EXPECT_EQ(sim.max0(v, v.handles.th_main), 2000000.0);
    EXPECT_EQ(Vek2World::level(v.handles.th_main), 1.0);

    press_key(sim.world, OAPI_KEY_K, false, false);  // 2 becomes 0
    sim.world.step(0.1);
    EXPECT_EQ(v.engine_on, 0);
    EXPECT_EQ(meshes.at(v.handles.mesh_pads_off).visibility, MESHVIS_ALWAYS);
    EXPECT_EQ(sim.max0(v, v.handles.th_main), 0.0);
    EXPECT_EQ(Vek2World::level(v.handles.th_main), 0.0);
}

// --- Gear streams --------------------------------------------------------------------------

// The four positions under the extended gear, vessel frame, in the order they are added.
const VECTOR3 GEAR_STREAMS[] = {_V(-13.5, -6, 28), _V(13.5, -6, 28), _V(-13.5, -6, 20),
                                _V(13.5, -6, 20)};
constexpr size_t EXHAUST_STREAMS = 10;  // from class set-up

// The look of a stream, all but the texture.
bool same_look(const PARTICLESTREAMSPEC& a, const PARTICLESTREAMSPEC& b) {
    return a.flags == b.flags && a.srcsize == b.srcsize && a.srcrate == b.srcrate && a.v0 == b.v0 &&
           a.srcspread == b.srcspread && a.lifetime == b.lifetime && a.growthrate == b.growthrate &&
           a.atmslowdown == b.atmslowdown && a.ltype == b.ltype && a.levelmap == b.levelmap &&
           a.lmin == b.lmin && a.lmax == b.lmax && a.atmsmap == b.atmsmap && a.amin == b.amin &&
           a.amax == b.amax;
}

TEST(Step, GearStreamsAreAddedOnceTheGearIsFullyOutAndNeverAgain) {
    Vek2World sim(/*with_sound=*/false);
    VEK2& v = sim.vek2("VEK2-1");
    const auto& streams = sim.def(v).streams;
    v.gear_status = DOOR_OPENING;
    for (int i = 0; i < 34; ++i) sim.world.step(0.1);
    // The gear reached 1 in the 34th step, after the streams' turn in that step.
    EXPECT_EQ(streams.size(), EXHAUST_STREAMS);
    sim.world.step(0.1);
    ASSERT_EQ(streams.size(), EXHAUST_STREAMS + 4);

    const int main_index = sim.def(v).index_of(v.handles.th_main);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const vek2sim::ExhaustStream& s = streams[EXHAUST_STREAMS + i];
        EXPECT_EQ(s.thruster, main_index);
        EXPECT_EQ(s.pos.x, GEAR_STREAMS[i].x);
        EXPECT_EQ(s.pos.y, GEAR_STREAMS[i].y);
        EXPECT_EQ(s.pos.z, GEAR_STREAMS[i].z);
        // The exhaust's look with the simulator's default texture.
        ASSERT_TRUE(s.has_look);
        EXPECT_TRUE(same_look(s.look, streams[0].look));
        EXPECT_EQ(s.look.tex, nullptr);
        EXPECT_NE(streams[0].look.tex, nullptr);
    }

    // Not again while the gear stays out, nor after it retracts and extends once more.
    for (int i = 0; i < 50; ++i) sim.world.step(0.1);
    v.gear_status = DOOR_CLOSING;
    for (int i = 0; i < 40; ++i) sim.world.step(0.1);
    v.gear_status = DOOR_OPENING;
    for (int i = 0; i < 40; ++i) sim.world.step(0.1);
    EXPECT_EQ(v.gear_status, DOOR_OPEN);
    EXPECT_EQ(streams.size(), EXHAUST_STREAMS + 4);
}

TEST(Step, GearStreamsNeedThePositionExactlyOne) {
    Vek2World sim(/*with_sound=*/false);
    VEK2& loaded_out = sim.vek2("VEK2-1", {"GEAR 1 1.0000"});
    VEK2& beyond = sim.vek2("VEK2-2", {"GEAR 1 1.5000"});
    sim.world.step(0.1);
    EXPECT_EQ(sim.def(loaded_out).streams.size(), EXHAUST_STREAMS + 4);  // on the first step
    EXPECT_EQ(sim.def(beyond).streams.size(), EXHAUST_STREAMS);
}

}  // namespace
