// The pod drive through the real vessel and host: thrusters fire, the world steps, and the pod
// animations take the tilt states. Class set-up does not make thrusters yet, so each vessel here
// is given thrusters of its own.
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <vector>

#include "../vessel/vek2_fixture.h"

namespace {

using animation::POD_ANIMATION_COUNT;

// A driving thruster: an attitude index 0 to 19, or one of these.
constexpr int MAIN = -1, RETRO = -2, HOVER = -3;

// The pod animations that th_main and th_retro set.
const std::vector<int> MAIN_PODS = {0, 4, 8, 12, 16, 34, 38, 42, 46, 50};
const std::vector<int> RETRO_PODS = {1, 5, 9, 13, 17, 35, 39, 43, 47, 51};

// The 28 pod animations that no thruster sets.
const std::set<int> NEVER_SET = {10, 11, 14, 15, 19, 22, 23, 24, 26, 27, 28, 29, 30, 31,
                                 44, 45, 48, 49, 52, 56, 57, 58, 60, 61, 62, 63, 64, 65};

const double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// A VEK2 of the world with a thruster in every handle that the pod drive reads.
class DrivenVessel {
public:
    DrivenVessel(vek2test::Vek2World& sim, const std::string& name)
        : vessel(sim.vek2(name)), def_(sim.world.find(name)->def) {
        vessel.handles.th_main = make_thruster();
        vessel.handles.th_retro = make_thruster();
        vessel.handles.th_hover = make_thruster();
        for (THRUSTER_HANDLE& th : vessel.handles.th_rcs) th = make_thruster();
    }

    // The host keeps the levels it is given within 0 to 1 (and takes NaN as 0), so a level
    // outside that range is written into the host's thruster record, as a host that reported
    // one would hand it to the vessel.
    void set_level(int which, double level) {
        if (level >= 0 && level <= 1)
            vessel.SetThrusterLevel(thruster(which), level);
        else
            vek2sim::VesselDefinition::level_of(thruster(which)) = level;
    }

    double pod_state(int k) const {
        return def_.animation_states.at(vessel.animations.anim_pod[k]);
    }

    VEK2& vessel;

private:
    THRUSTER_HANDLE make_thruster() const {
        return vessel.CreateThruster(_V(0, 0, 0), _V(0, 0, 1), 1000.0);
    }
    THRUSTER_HANDLE thruster(int which) const {
        if (which == MAIN) return vessel.handles.th_main;
        if (which == RETRO) return vessel.handles.th_retro;
        if (which == HOVER) return vessel.handles.th_hover;
        return vessel.handles.th_rcs[which];
    }

    const vek2sim::VesselDefinition& def_;
};

// Each thruster fired alone for one step sets exactly its own pod animations.
struct DriveCase {
    const char* name;
    int thruster;
    std::vector<int> pods;
};

const DriveCase DRIVE_CASES[] = {
    {"th_main", MAIN, MAIN_PODS},
    {"th_retro", RETRO, RETRO_PODS},
    {"th_hover tilts nothing", HOVER, {}},
    {"th_rcs[0]", 0, {18}},
    {"th_rcs[1]", 1, {25}},
    {"th_rcs[2]", 2, {21}},
    {"th_rcs[3]", 3, {20}},
    {"th_rcs[4] tilts nothing", 4, {}},
    {"th_rcs[5]", 5, {53}},
    {"th_rcs[6]", 6, {59}},
    {"th_rcs[7]", 7, {54}},
    {"th_rcs[8]", 8, {55}},
    {"th_rcs[9] tilts nothing", 9, {}},
    {"th_rcs[10]: P1 and P8", 10, {2, 32}},
    {"th_rcs[11]: P1 and P8", 11, {3, 33}},
    {"th_rcs[12]", 12, {7}},
    {"th_rcs[13]", 13, {6}},
    {"th_rcs[14] tilts nothing", 14, {}},
    {"th_rcs[15]: P9 and P16", 15, {36, 66}},
    {"th_rcs[16]: P9 and P16", 16, {37, 67}},
    {"th_rcs[17]", 17, {41}},
    {"th_rcs[18]", 18, {40}},
    {"th_rcs[19] tilts nothing", 19, {}},
};

TEST(PodDrive, EachThrusterTiltsOnlyItsOwnPods) {
    vek2test::Vek2World sim;
    DrivenVessel v(sim, "VEK2-1");
    for (const DriveCase& c : DRIVE_CASES) {
        SCOPED_TRACE(c.name);
        v.set_level(c.thruster, 1.0);
        sim.world.step(1.0);  // a long step tilts no further: 0.15 per step, not per second
        const std::set<int> own(c.pods.begin(), c.pods.end());
        for (int k = 0; k < POD_ANIMATION_COUNT; ++k)
            EXPECT_DOUBLE_EQ(v.pod_state(k), own.count(k) ? 0.15 : 0.0) << "anim_pod[" << k << "]";
        // One idle step takes it back to 0 (0.15 - 0.15) before the next case.
        v.set_level(c.thruster, 0.0);
        sim.world.step(1.0);
        for (int k : c.pods) EXPECT_EQ(v.pod_state(k), 0.0) << "anim_pod[" << k << "]";
    }
}

// Tilt states step by step on a new vessel: the thrusters named fire together at the level of
// each step; every pod animation watched shows the tilt expected after that step.
struct TiltCase {
    const char* name;
    std::vector<int> thrusters;
    std::vector<double> levels;  // one per step
    std::vector<int> watched;
    std::vector<double> tilt;  // one per step
};

std::vector<int> joined(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const TiltCase TILT_CASES[] = {
    // Up by 0.15 per firing step: the seventh would give 1.05 and is held at 1.
    {"seven firing steps reach 1",
     {MAIN},
     {1, 1, 1, 1, 1, 1, 1, 1},
     MAIN_PODS,
     {0.15, 0.30, 0.45, 0.60, 0.75, 0.90, 1, 1}},
    {"any level above 0 tilts at the same rate",
     {MAIN},
     {0.01, 0.01, 0.01, 0.01, 0.01, 0.01, 0.01},
     MAIN_PODS,
     {0.15, 0.30, 0.45, 0.60, 0.75, 0.90, 1}},
    // Down by 0.15 per idle step from 1: the seventh would give -0.05 and is held at 0.
    {"seven idle steps take it back to 0",
     {RETRO},
     {1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
     RETRO_PODS,
     {0.15, 0.30, 0.45, 0.60, 0.75, 0.90, 1, 0.85, 0.70, 0.55, 0.40, 0.25, 0.10, 0}},
    {"one firing step, then idle", {12}, {1, 0, 0}, {7}, {0.15, 0, 0}},
    {"firing every second step", {5}, {1, 0, 1, 0, 1}, {53}, {0.15, 0, 0.15, 0, 0.15}},
    // Each of the ten main pods takes its -20 and its +20 degree animation to full tilt.
    {"main and retro together",
     {MAIN, RETRO},
     {1, 1, 1, 1, 1, 1, 1},
     joined(MAIN_PODS, RETRO_PODS),
     {0.15, 0.30, 0.45, 0.60, 0.75, 0.90, 1}},
    {"a negative or NaN level leaves the tilt where it is",
     {MAIN},
     {1, 1, -0.5, NOT_A_NUMBER, 0},
     MAIN_PODS,
     {0.15, 0.30, 0.30, 0.30, 0.15}},
};

TEST(PodDrive, TiltFollowsTheFiringStepByStep) {
    vek2test::Vek2World sim;
    int n = 0;
    for (const TiltCase& c : TILT_CASES) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.levels.size(), c.tilt.size());
        DrivenVessel v(sim, "VEK2-" + std::to_string(++n));
        for (size_t step = 0; step < c.levels.size(); ++step) {
            for (int th : c.thrusters) v.set_level(th, c.levels[step]);
            sim.world.step(0.05);
            for (int k : c.watched)
                EXPECT_NEAR(v.pod_state(k), c.tilt[step], 1e-12)
                    << "step " << step + 1 << ", anim_pod[" << k << "]";
        }
    }
}

// With nothing firing, every driven pod animation is set to 0 on every step, whatever it was
// set to in between; the 28 that no thruster drives keep what they were given.
TEST(PodDrive, NewVesselWithNothingFiringHoldsItsPodsStraight) {
    vek2test::Vek2World sim;
    DrivenVessel v(sim, "VEK2-1");
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        for (int k = 0; k < POD_ANIMATION_COUNT; ++k)
            v.vessel.SetAnimation(v.vessel.animations.anim_pod[k], 0.5);
        sim.world.step(0.05);
        for (int k = 0; k < POD_ANIMATION_COUNT; ++k)
            EXPECT_EQ(v.pod_state(k), NEVER_SET.count(k) ? 0.5 : 0.0) << "anim_pod[" << k << "]";
    }
}

}  // namespace
