// VEK2's animations as one vessel holds them: the ids the simulator gave them and the tilt states
// of the thruster pods; with the two functions that build the animations and tilt the pods. The
// transforms the animations move their groups by are constant data that every VEK2 of the loaded
// module shares.
#pragma once

#include <span>

#include "host/vessel.h"

namespace animation {

/// Number of pod-tilt animations, anim_pod[0] to anim_pod[67].
constexpr int POD_ANIMATION_COUNT = 68;
/// Number of transforms of the gear (21), legs (12) and ramp (2).
constexpr int DOOR_TRANSFORM_COUNT = 35;
/// Number of attitude thrusters whose firing may tilt a pod, th_rcs[0] to th_rcs[19].
constexpr int RCS_COUNT = 20;

/// The vessel's animations, filled by define_animations.
struct Vek2Animations {
    unsigned anim_pod[POD_ANIMATION_COUNT] = {};  ///< pod-tilt animations
    unsigned anim_gear = 0;                       ///< landing gear, 0 down to 1 folded up
    unsigned anim_ramp = 0;                       ///< ramp, 0 shut to 1 open
    unsigned anim_land = 0;                       ///< landing legs, 0 stowed to 1 extended
};

/// The tilt of the pods, each state following one thruster, 0 straight to 1 fully tilted.
struct PodTilts {
    double tilt_main = 0.0;   ///< follows th_main
    double tilt_retro = 0.0;  ///< follows th_retro
    /// tilt_rcs[i] follows th_rcs[i]; indices 4, 9, 14 and 19 drive no pod and stay 0.
    double tilt_rcs[RCS_COUNT] = {};
};

/// The thrusters whose levels tilt the pods; th_hover tilts none.
struct PodThrusters {
    THRUSTER_HANDLE th_main;
    THRUSTER_HANDLE th_retro;
    std::span<const THRUSTER_HANDLE, RCS_COUNT> th_rcs;
};

/// Creates every animation of the vessel, at rest: the 68 pod tilts, then the gear, the legs and
/// the ramp, all on transforms shared by every vessel of the module. Called once per vessel,
/// before any scenario state is read.
void define_animations(VESSEL& vessel, Vek2Animations& anims);

/// One step of the pod drive: each tilt state moves 0.15 toward 1 while its thruster's level is
/// above 0 and 0.15 toward 0 while it is exactly 0, per step whatever the step's length; then
/// every driven pod animation is set to its tilt, changed or not.
void drive_pods(VESSEL& vessel, const PodThrusters& thrusters, PodTilts& tilts,
                const Vek2Animations& anims);

}  // namespace animation
