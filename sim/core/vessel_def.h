// What the simulator holds of a vessel's definition: everything a module hands it at class
// set-up (and later), kept as plain records. Handles given to the module point at these records,
// which stay where they are for the vessel's life. What a step reads or writes of every vessel
// (thrusters, their groups and tanks, the animation states) lies in contiguous arrays apart from
// what only set-up and the inspection read, so that a step over many vessels touches little
// memory.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "host/types.h"
#include "sim/core/constants.h"
#include "sim/core/record_list.h"

namespace vek2sim {

/// A mesh loaded once for all vessels, by name.
struct MeshRecord {
    std::string name;
};

/// A texture registered by name.
struct TextureRecord {
    std::string name;
};

struct MeshEntry {
    const MeshRecord* mesh = nullptr;  ///< null when the module added a null mesh handle
    VECTOR3 offset{};
    UINT visibility = MESHVIS_EXTERNAL;
};

struct Propellant {
    double max_mass = 0;  ///< kg
    double mass = 0;      ///< kg
    double efficiency = 1;
};

/// A thruster: where it is, which way it pushes and how hard. Its level is not here but in
/// the vessel's list of levels (VesselDefinition::thruster_levels), which a step reads from end
/// to end; the record is read only while its thruster fires.
struct Thruster {
    double max0 = 0;      ///< vacuum maximum thrust, N
    double isp0 = 0;      ///< vacuum specific impulse, m/s
    int propellant = -1;  ///< index of its tank, -1 for none
    VECTOR3 pos{}, dir{};
    double isp_ref = 0;  ///< specific impulse at p_ref, m/s
    double p_ref = 0;    ///< reference pressure, Pa
};

struct ThrusterGroup {
    THGROUP_TYPE type = THGROUP_USER;
    std::vector<int> thrusters;  ///< thruster indices
};

struct ExhaustStream {
    int thruster = -1;
    VECTOR3 pos{};
    PARTICLESTREAMSPEC look{};  ///< as given (a copy; the default look when none was given)
    bool has_look = false;
};

struct Airfoil {
    AIRFOIL_ORIENTATION align = LIFT_VERTICAL;
    VECTOR3 ref{};
    AirfoilCoeffFuncEx cf = nullptr;
    void* context = nullptr;
    double chord = 0, area = 0, aspect = 0;
};

struct ControlSurface {
    AIRCTRL_TYPE type = AIRCTRL_ELEVATOR;
    double area = 0, dcl = 0;
    VECTOR3 ref{};
    int axis = AIRCTRL_AXIS_AUTO;
    UINT anim = NO_ANIMATION;  ///< the animation that follows it
    double level = 0;          ///< deflection set by the user, -1 to 1
};

struct AnimationComponent {
    int id = 0;  ///< creation order among all components of the vessel
    UINT anim = 0;
    int index = 0;  ///< position within its animation
    double state0 = 0, state1 = 1;
    MGROUP_TRANSFORM* trans = nullptr;  ///< the module's transform, read at every evaluation
    int parent = -1;                    ///< index of the parent component in the same animation
};

/// An animation: its state lives with the vessel's other animation states in one array
/// (VesselDefinition::animation_states), which SetAnimation writes without reaching the rest.
struct Animation {
    double& state;  ///< 0 to 1: this animation's entry in animation_states
    double default_state = 0;
    std::vector<AnimationComponent*> components;
};

/// An attachment point: for a parent (`toparent`) or for children; its id as the module gave it.
struct Attachment {
    bool toparent = false;
    VECTOR3 pos{}, dir{}, rot{};  ///< vessel frame, as given
    std::string id;
    bool loose = false;
};

/// A docking port and the vessel docked at it.
struct DockPort {
    VECTOR3 pos{};             ///< where two ports meet, vessel frame, metres
    VECTOR3 dir{};             ///< approach direction, out of the vessel, unit vector
    VECTOR3 rot{};             ///< rotation reference, a unit vector at right angles to `dir`
    OBJHANDLE mate = nullptr;  ///< the docked vessel, null when free
    int mate_port = -1;        ///< the mate's port that this one is docked to
};

/// A thruster level kept within 0 to 1; a level that is not a number counts as 0.
inline double clamp_level(double level) {
    return level > 0 ? (level < 1 ? level : 1.0) : 0.0;
}

/// Everything the vessel's module defined.
struct VesselDefinition {
    double size = 1;
    double empty_mass = 0;
    VECTOR3 pmi{};
    double cw[4] = {};  ///< forward, backward, lateral, vertical
    VECTOR3 cross_sections{};
    /// Surface friction of the touchdown points, sliding, along the vessel's z and x axes.
    double friction[2] = {};  ///< longitudinal, lateral
    /// Static friction, longitudinal and lateral; a figure below the sliding one counts as it.
    double static_friction[2] = {};
    VECTOR3 rot_drag{};
    double wing_aspect = 0, wing_effectiveness = 0;
    VECTOR3 touchdown[3] = {};
    VECTOR3 camera_offset{};
    bool transponder = false;

    std::vector<MeshEntry> meshes;
    // Record lists and deques keep records in place: handles point at them. A VEK2's thrusters,
    // groups and tank each fit in one block of their list.
    RecordList<Propellant, 4> propellants;
    RecordList<Thruster, 32> thrusters;
    /// The level of each thruster (0 to 1), by the thruster's index. A thruster's handle is the
    /// address of its level here, so that the calls made every step (GetThrusterLevel,
    /// SetThrusterLevel) reach the level alone; the others find the record by the level's index.
    RecordList<double, 32> thruster_levels;
    /// Counts the changes of what the thrust is made of: a thruster's level, maximum, specific
    /// impulse, place, direction or tank, a thruster or tank made. The physics keeps a vessel's
    /// thrust until it changes.
    std::uint64_t thrust_version = 0;
    void thrust_changed() { ++thrust_version; }
    RecordList<ThrusterGroup, 16> groups;
    /// The index in `groups` of the group of each standard type (THGROUP_MAIN to
    /// THGROUP_ATT_BACK), -1 where there is none, so that a step finds a group at once.
    int group_of_type[THGROUP_ATT_BACK + 1] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                               -1, -1, -1, -1, -1, -1, -1};
    std::deque<ExhaustStream> streams;
    std::deque<Airfoil> airfoils;
    std::deque<ControlSurface> control_surfaces;
    /// The state of every animation, by id; entries never move, as each Animation refers to its
    /// own.
    RecordList<double, 128> animation_states;
    std::vector<Animation> animations;  ///< by id, in creation order
    std::deque<AnimationComponent> components;
    std::deque<Attachment> attachments;  ///< both kinds, in creation order
    std::deque<DockPort> docks;          ///< the class's docking ports, in their order

    int index_of(const Propellant* p) const;
    /// The index of the thruster that a handle names, -1 when it is not one of this vessel's.
    int index_of(THRUSTER_HANDLE th) const {
        const size_t i = thruster_levels.index_of(reinterpret_cast<const double*>(th));
        return i == RecordList<double, 32>::NONE ? -1 : static_cast<int>(i);
    }
    /// The thruster that a handle names, or null when it is not one of this vessel's.
    Thruster* thruster(THRUSTER_HANDLE th) {
        const int i = index_of(th);
        return i < 0 ? nullptr : &thrusters[static_cast<size_t>(i)];
    }
    /// The handle of thruster i.
    THRUSTER_HANDLE thruster_handle(std::size_t i) {
        return reinterpret_cast<THRUSTER_HANDLE>(&thruster_levels[i]);
    }
    /// The level that a thruster handle names (any vessel's).
    static double& level_of(THRUSTER_HANDLE th) { return *reinterpret_cast<double*>(th); }
    /// The group of a type, or null.
    ThrusterGroup* group(THGROUP_TYPE type);
    /// Sets every thruster of the group of a type to `level`, kept within 0 to 1 (a level that
    /// is not a number counts as 0); nothing when there is no such group.
    void set_group_level(THGROUP_TYPE type, double level);
    /// The level of a group: that of its first thruster, 0 without the group or thrusters.
    double group_level(THGROUP_TYPE type);
    /// The attachment point that a handle names, or null when it is not one of this vessel's.
    Attachment* attachment(ATTACHMENTHANDLE h);
    /// The docking port that a handle names, or null when it is not one of this vessel's.
    DockPort* dock(DOCKHANDLE h);
};

}  // namespace vek2sim
