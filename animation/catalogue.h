// The animation catalogue of VEK2: every moving part of the vessel as rows of data, one record
// type per table, with the columns in the order of the tables they come from. The pods come
// first (the pods, then their 68 tilt animations), then the gear, the legs and the ramp.
// define_animations builds the animations from these rows and holds no values of its own.
//
// Positions are metres in the vessel frame; angles are degrees at the end of a component's
// state range, converted to radians in double and then stored as the host's float.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <numbers>
#include <optional>

#include "animation/vek2_animations.h"
#include "host/types.h"

namespace animation {

/// The vessel's meshes, by the index at which class set-up adds them.
constexpr UINT MESH_MAIN = 0;      ///< "VEK2E", always shown
constexpr UINT MESH_PADS_ON = 1;   ///< "VEK2DPADSON", shown while the engines are armed
constexpr UINT MESH_PADS_OFF = 2;  ///< "VEK2DPADSOFF", shown while they are not

/// Every animation is created at rest.
constexpr double INITIAL_STATE = 0.0;

/// Degrees to radians, worked in double; the host keeps the result as a float.
constexpr double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

/// The mesh groups one component moves, written as the list {101, 75, 74}: at most three in
/// this catalogue (a longer list does not compile in a table).
struct GroupList {
    UINT index[3] = {};
    UINT count = 0;
    constexpr GroupList(std::initializer_list<UINT> list) {
        for (UINT g : list) index[count++] = g;
    }
};

// --- Thruster pods -------------------------------------------------------------------------

/// The 16 thruster pods.
enum Pod { P1, P2, P3, P4, P5, P6, P7, P8, P9, P10, P11, P12, P13, P14, P15, P16, POD_COUNT };

/// A thruster pod, which its pod animations turn in all three meshes at once.
struct PodRow {
    Pod pod;
    UINT main_group;                      ///< the pod's group in mesh 0
    UINT pad_group;                       ///< its pad's group, the same in meshes 1 and 2
    VECTOR3 ref;                          ///< the point its animations turn about
    int first_animation, last_animation;  ///< the pod animations k that tilt it, both included
};

/// A pod-tilt animation anim_pod[k]: one rotation of its pod, state 0 to 1. Which thruster sets
/// it is the pod drive's table.
struct PodAnimationRow {
    int k;
    Pod pod;
    VECTOR3 axis;  ///< passed to the host as listed; (1, -1, 0) and the like are not unit length
    double angle;  ///< degrees at state 1
    std::optional<VECTOR3> ref = std::nullopt;  ///< a point of its own instead of the pod's
};

/// The state range of every pod component.
constexpr double POD_STATE0 = 0.0, POD_STATE1 = 1.0;

/// Each pod component moves one group.
constexpr UINT POD_GROUP_COUNT = 1;

/// The three components of every pod animation, in the order they are added: the mesh and the
/// group of the pod that each one moves.
struct PodComponent {
    UINT mesh;
    UINT PodRow::*group;
};
inline constexpr PodComponent POD_COMPONENTS[] = {
    {MESH_MAIN, &PodRow::main_group},
    {MESH_PADS_ON, &PodRow::pad_group},
    {MESH_PADS_OFF, &PodRow::pad_group},
};

extern const PodRow POD_ROWS[POD_COUNT];
extern const PodAnimationRow POD_ANIMATION_ROWS[POD_ANIMATION_COUNT];

// --- Gear, legs and ramp -------------------------------------------------------------------

/// The three moving parts that own their transforms.
enum class MovingPart { gear, legs, ramp };

/// What a component does: an MGROUP_ROTATE or an MGROUP_TRANSLATE.
enum class Motion { rotate, translate };

/// Placeholders for a dash in a table.
constexpr int NO_PARENT = 0;              ///< rows are numbered from 1
constexpr double NO_ANGLE = 0.0;          ///< a translation turns nothing
constexpr VECTOR3 NO_AXIS = _V(0, 0, 0);  ///< a translation has no axis

/// The axis of every gear rotation.
constexpr VECTOR3 GEAR_AXIS = _V(1, 0, 0);

/// A component of anim_gear: all on mesh 0, every rotation about GEAR_AXIS.
struct GearRow {
    int row;
    char leg;  ///< 'A' at -x, 'B' at +x, 'C' at x = 0
    double state0, state1;
    Motion kind;
    GroupList groups;
    VECTOR3 ref_or_shift;  ///< rotate: a point on the axis; translate: the shift at state1
    double angle;          ///< degrees at state1
    int parent;            ///< the row of the component that carries this one

    static constexpr MovingPart part = MovingPart::gear;
    static constexpr UINT mesh = MESH_MAIN;
    static constexpr VECTOR3 axis = GEAR_AXIS;
};

/// A component of anim_land.
struct LegRow {
    int row;
    const char* leg;  ///< "+x" or "-x"
    double state0, state1;
    Motion kind;
    UINT mesh;
    GroupList groups;
    VECTOR3 ref_or_shift;
    VECTOR3 axis;
    double angle;
    int parent;

    static constexpr MovingPart part = MovingPart::legs;
};

/// A component of anim_ramp: all on mesh 0.
struct RampRow {
    int row;
    double state0, state1;
    Motion kind;
    GroupList groups;
    VECTOR3 ref_or_shift;
    VECTOR3 axis;
    double angle;
    int parent;

    static constexpr MovingPart part = MovingPart::ramp;
    static constexpr UINT mesh = MESH_MAIN;
};

constexpr std::size_t GEAR_COMPONENT_COUNT = 21;
constexpr std::size_t LEG_COMPONENT_COUNT = 12;
constexpr std::size_t RAMP_COMPONENT_COUNT = 2;

extern const GearRow GEAR_ROWS[GEAR_COMPONENT_COUNT];
extern const LegRow LEG_ROWS[LEG_COMPONENT_COUNT];
extern const RampRow RAMP_ROWS[RAMP_COMPONENT_COUNT];

/// The index among the shared door transforms of that row of that part's table; every row of
/// the three tables has one (checked when the tables are compiled).
int door_slot(MovingPart part, int row);

}  // namespace animation
