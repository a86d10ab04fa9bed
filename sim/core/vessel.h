// The simulator's record of one vessel: where it is, how it moves, what its module defined and
// the world's bookkeeping for it. Below everything else of the core: physics, docking, the
// registry and the world all work on this record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/sdk.h"
#include "sim/core/vessel_def.h"

namespace vek2sim {

class World;
struct Body;
struct VesselClass;

// Why it is kept: a landed vessel's place costs five sines and cosines. The physics brings it up
// to date once a step (keep_frame); a reader takes a kept figure only while the vessel still has
// the touchdown points, radius, longitude, latitude and heading it was worked out from.

/// A vessel's stance on its touchdown points and, while landed, its orientation and position on
/// its body, kept with the figures they were worked out from.
struct KeptFrame {
    // The stance, for these touchdown points.
    bool has_stance = false;
    VECTOR3 touchdown[3] = {};
    double reach = 0;   ///< the farthest point's distance from the origin, metres
    double height = 0;  ///< the origin's height above the plane of the points, metres
    MATRIX3 stance{};
    // The place of a landed vessel, for this stance and these figures, in its body's own axes
    // (turned into global axes by the body's spin when read).
    bool has_place = false;
    double radius = 0, longitude = 0, latitude = 0, heading = 0;
    MATRIX3 rot{};   ///< vessel frame to the body's axes
    VECTOR3 rpos{};  ///< relative to the body's centre, its own axes, metres
};

/// Gravity as the physics last worked it out for a vessel: on `body`, at `at` (relative to the
/// body's centre, global axes, m), `g` (m/s^2).
struct KeptGravity {
    const Body* body = nullptr;
    VECTOR3 at{}, g{};
};

/// The thrust of a vessel's firing thrusters as it stood when its definition's thrust_version
/// was `version`, with tanks that hold enough: force and torque (vessel frame, N, N m) and the
/// propellant flow that each tank gives its thrusters. A step with every such tank holding more
/// than it burns takes the thrust from here.
struct ThrustCache {
    static constexpr std::size_t TANKS = 4;  ///< the tanks a kept thrust can draw on
    /// A tank that firing thrusters draw on, and the flow they take of it (kg/s; 0 for
    /// thrusters that burn nothing but fire only while it holds some).
    struct Flow {
        Propellant* tank = nullptr;  ///< records stay where they are
        double rate = 0;
    };
    std::uint64_t version = 0;
    bool valid = false;
    unsigned tanks = 0;  ///< the first `tanks` of `flow`
    VECTOR3 force{}, torque{};
    Flow flow[TANKS];
};

/// Whether a vessel stands on its body or flies; the values are VESSELSTATUS's `status`.
enum FlightStatus { FLYING = 0, LANDED = 1 };

/// The simulator's record of one vessel: what the host holds for it.
struct Vessel {
    // What a step reads and writes of every vessel comes first, together in a few cache lines;
    // what only set-up, saves and look-ups read comes after it.

    VESSEL2* iface = nullptr;  ///< the module's object, from ovcInit
    bool pre_step = true;      ///< its class has a clbkPreStep of its own, to be called
    bool deleted = false;      ///< deleted during this step; gone at its end
    bool faulted = false;      ///< its last step was taken back by a fault (stop_on_fault)
    /// In flight with a touchdown point pressed into the ground (a landed vessel is on it too).
    bool contact = false;
    /// How many of its ports have a mate: none, and it moves alone without a look at its ports.
    int mated_ports = 0;
    // The number of the last step it took part in, and of the last one in which it was moved
    // (alone or with its docked set): the world's business.
    std::uint64_t step_taken = 0, step_moved = 0;

    // Where the vessel is. Landed: on `body` at longitude, latitude (radians) with heading
    // (radians from north toward east). Flying: position and velocity relative to `body` in
    // global axes (m, m/s), orientation as the rotation from the vessel frame to the global
    // frame, angular velocity about the vessel's axes (rad/s). What the motion writes starts a
    // cache line of its own, apart from what the world's thread reads of every vessel while
    // worker threads move them.
    alignas(64) const Body* body = nullptr;
    FlightStatus status = LANDED;
    unsigned turns_unchecked = 0;  ///< coasting steps since its frame was made orthonormal
    VECTOR3 rpos{}, rvel{}, vrot{};
    MATRIX3 rot = _M(1, 0, 0, 0, 1, 0, 0, 0, 1);
    VECTOR3 force{}, torque{};  ///< thrust of the last step, vessel frame (N, N m)
    double burnt = 0;           ///< propellant the last step burnt, kg
    double rest_time = 0;       ///< how long it has lain at rest on its points, s
    ThrustCache thrust;         ///< the physics' business
    KeptGravity kept_gravity;   ///< the physics' business
    double longitude = 0, latitude = 0, heading = 0;
    KeptFrame kept_frame;  ///< its stance and landed place, kept by the physics

    World* world = nullptr;
    OBJHANDLE handle = nullptr;
    std::string name;
    const VesselClass* vclass = nullptr;
    size_t slot = 0;  ///< where the registry keeps it among the live vessels (its business)

    VesselDefinition def;  ///< what the module defined
    /// Lines of its scenario block that neither its module nor the host took, in the block's
    /// order; a save writes them back at the end of its block, so that a load and a save lose
    /// nothing (the crew lines of a vessel whose crew add-on is missing).
    std::vector<std::string> kept_lines;
};

}  // namespace vek2sim
