// What the simulator holds of a vessel's definition: everything a module hands it at class
// set-up (and later), kept as plain records. Handles given to the module point at these records,
// which stay where they are for the vessel's life. What a step reads or writes of every vessel
// (thrusters, their groups and tanks, the animation states) lies in contiguous arrays apart from
// what only set-up and the inspection read, so that a step over many vessels touches little
// memory.
//
// What is the same for every vessel of a class (thrusters, groups, exhaust streams, animations
// and their components) is kept once, in the class's ClassDefinition, and each vessel refers to
// it (SharedRecords) until it makes or changes one of its own. What a step writes (levels,
// maximum thrusts, tank masses, animation states, mesh visibility, control surface levels, dock
// mates, attachments) is each vessel's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/types.h"
#include "sim/core/constants.h"
#include "sim/core/record_list.h"
#include "sim/core/shared_records.h"

namespace vek2sim {

/// The states of a vessel's animations, 0 to 1, by id, in one array as a vector keeps them, with
/// the pointer and the count side by side: the pod drive sets some forty of them a step, each
/// checked against the count and written with two loads.
class AnimationStates {
public:
    AnimationStates() = default;
    AnimationStates(const AnimationStates& o) : values_(o.values_) { keep(); }
    AnimationStates(AnimationStates&& o) noexcept : values_(std::move(o.values_)) {
        keep();
        o.keep();
    }
    AnimationStates& operator=(const AnimationStates& o) {
        values_ = o.values_;
        keep();
        return *this;
    }
    AnimationStates& operator=(AnimationStates&& o) noexcept {
        values_ = std::move(o.values_);
        keep();
        o.keep();
        return *this;
    }

    /// Sets state `id`; false when there is no such animation.
    bool set(std::size_t id, double state) {
        if (id >= count_) return false;
        data_[id] = state;
        return true;
    }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    double& operator[](std::size_t id) { return data_[id]; }
    double operator[](std::size_t id) const { return data_[id]; }
    double at(std::size_t id) const { return values_.at(id); }
    double* begin() { return data_; }
    double* end() { return data_ + count_; }
    const double* begin() const { return data_; }
    const double* end() const { return data_ + count_; }
    void reserve(std::size_t n) {
        values_.reserve(n);
        keep();
    }
    void push_back(double state) {
        values_.push_back(state);
        keep();
    }

private:
    void keep() {
        data_ = values_.data();
        count_ = values_.size();
    }
    double* data_ = nullptr;
    std::size_t count_ = 0;
    std::vector<double> values_;
};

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

/// A thruster: where it is and which way it pushes. Its level and its maximum thrust, which
/// a step may set, are not here but in the vessel's lists of them
/// (VesselDefinition::thruster_levels, thruster_max0); the record is read only while its
/// thruster fires.
struct Thruster {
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
    int parent_id = -1;                 ///< the parent's id, -1 for none
};

/// An animation as it was created. Its state lives with the vessel's other animation states
/// in one array (VesselDefinition::animation_states), which SetAnimation writes without reaching
/// the rest; its components are those whose `anim` is its id.
struct Animation {
    double default_state = 0;
};

/// What the vessels of a class share: the thrusters, groups, exhaust streams, animations and
/// animation components that the first vessel's set-up made, in their order. Records are only
/// ever added, never changed or removed, and stay where they are for the class's life, which
/// must outlast every vessel of the class.
struct ClassDefinition {
    RecordList<Thruster, 32> thrusters;
    RecordList<ThrusterGroup, 16> groups;
    RecordList<ExhaustStream, 16> streams;
    RecordList<Animation, 128> animations;
    RecordList<AnimationComponent, 256> components;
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

    std::vector<MeshEntry> meshes;  ///< with their visibility, which a step may set
    // Record lists keep records in place: handles point at them. A VEK2's thrusters, groups and
    // tank each fit in one block of their list, and an empty list holds no memory.
    RecordList<Propellant, 4> propellants;
    SharedRecords<Thruster, 32> thrusters;
    /// The level of each thruster (0 to 1), by the thruster's index. A thruster's handle is the
    /// address of its level here, so that the calls made every step (GetThrusterLevel,
    /// SetThrusterLevel) reach the level alone; the others find the record by the level's index.
    RecordList<double, 32> thruster_levels;
    /// Counts the changes of what the thrust is made of: a thruster's level, maximum, specific
    /// impulse, place, direction or tank, a thruster or tank made. The physics keeps a vessel's
    /// thrust until it changes.
    std::uint64_t thrust_version = 0;
    void thrust_changed() { ++thrust_version; }
    /// The vacuum maximum thrust of each thruster, N, by the thruster's index: the vessel's own,
    /// as a step may set it (set_thruster_max0).
    RecordList<double, 32> thruster_max0;
    SharedRecords<ThrusterGroup, 16> groups;
    /// The index in `groups` of the group of each standard type (THGROUP_MAIN to
    /// THGROUP_ATT_BACK), -1 where there is none, so that a step finds a group at once.
    int group_of_type[THGROUP_ATT_BACK + 1] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                               -1, -1, -1, -1, -1, -1, -1};
    SharedRecords<ExhaustStream, 16> streams;
    RecordList<Airfoil, 4> airfoils;
    RecordList<ControlSurface, 4> control_surfaces;
    /// The state of every animation, 0 to 1, by id.
    AnimationStates animation_states;
    SharedRecords<Animation, 128> animations;           ///< by id, in creation order
    SharedRecords<AnimationComponent, 256> components;  ///< by id, in creation order
    RecordList<Attachment, 4> attachments;              ///< both kinds, in creation order
    RecordList<DockPort, 4> docks;  ///< the class's docking ports, in their order

    int index_of(const Propellant* p) const;
    /// The index of the thruster that a handle names, -1 when it is not one of this vessel's.
    int index_of(THRUSTER_HANDLE th) const {
        const size_t i = thruster_levels.index_of(reinterpret_cast<const double*>(th));
        return i == RecordList<double, 32>::NONE ? -1 : static_cast<int>(i);
    }
    /// The thruster that a handle names, or null when it is not one of this vessel's.
    const Thruster* thruster(THRUSTER_HANDLE th) const {
        const int i = index_of(th);
        return i < 0 ? nullptr : &thrusters[static_cast<size_t>(i)];
    }
    /// Thruster i for changing it: the vessel's own record from then on. With set_thruster_max0
    /// the only ways a thruster's description changes after its creation, so that whatever is
    /// worked out from the descriptions learns of every change from these two.
    Thruster& mutable_thruster(std::size_t i) {
        thrust_changed();
        return thrusters.mutable_at(i);
    }
    /// Sets thruster i's vacuum maximum thrust, N; a figure below 0 (or not a number) counts as 0.
    void set_thruster_max0(std::size_t i, double max0) {
        double& now = thruster_max0[i];
        const double kept = max0 > 0 ? max0 : 0.0;
        // Set every step by a vessel that holds its engines armed: a figure already there is
        // left alone, so that it is only read.
        if (now != kept) {
            now = kept;
            thrust_changed();
        }
    }
    /// The handle of thruster i.
    THRUSTER_HANDLE thruster_handle(std::size_t i) {
        return reinterpret_cast<THRUSTER_HANDLE>(&thruster_levels[i]);
    }
    /// The level that a thruster handle names (any vessel's).
    static double& level_of(THRUSTER_HANDLE th) { return *reinterpret_cast<double*>(th); }
    /// The group of a type, or null.
    const ThrusterGroup* group(THGROUP_TYPE type) const;
    /// Sets every thruster of the group of a type to `level`, kept within 0 to 1 (a level that
    /// is not a number counts as 0); nothing when there is no such group.
    void set_group_level(THGROUP_TYPE type, double level);
    /// The level of a group: that of its first thruster, 0 without the group or thrusters.
    double group_level(THGROUP_TYPE type);
    /// The attachment point that a handle names, or null when it is not one of this vessel's.
    Attachment* attachment(ATTACHMENTHANDLE h);
    /// The docking port that a handle names, or null when it is not one of this vessel's.
    DockPort* dock(DOCKHANDLE h);
    /// The state of animation `anim`, 0 to 1; 0 when there is no such animation.
    double animation_state(UINT anim) const {
        return anim < animation_states.size() ? animation_states[anim] : 0.0;
    }
    /// The components of animation `anim`, in the order they were added to it.
    std::vector<const AnimationComponent*> components_of(UINT anim) const;
};

}  // namespace vek2sim
