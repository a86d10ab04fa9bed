// The simulator's flight physics: thrust and propellant, gravity, the air, free flight, landing
// and lift-off. Frames: a vessel's position and velocity are kept relative to its body, in global
// axes (left-handed, y toward every body's north pole, about which bodies turn); the global frame
// puts each body at its fixed global position (World's body table); a landed vessel's longitude,
// latitude and heading are in its body's own turning axes (sim/core/bodies.h); a vessel's frame
// is x right, y up, z forward. Orientation is kept as the
// rotation matrix from the vessel frame to the global frame; scenario files give it as Euler
// angles (a, b, c) with R = Rx(a) Ry(b) Rz(c), where Rx(a) has the rows (1, 0, 0),
// (0, cos a, sin a), (0, -sin a, cos a), Ry(b) the rows (cos b, 0, sin b), (0, 1, 0),
// (-sin b, 0, cos b), and Rz(c) the rows (cos c, sin c, 0), (-sin c, cos c, 0), (0, 0, 1).
//
// Docked vessels move as one rigid body (a docked set: a vessel and everything docked to it,
// through any number of ports): their masses, thrust and torques are summed about the set's
// centre of mass, the body is integrated, and each member's position, velocity, orientation and
// angular velocity follow from the body's, so that the ports stay together exactly.
#pragma once

#include <vector>

#include "host/types.h"
#include "sim/core/constants.h"
#include "sim/core/vessel.h"
#include "sim/core/vessel_def.h"

namespace vek2sim {

MATRIX3 euler_to_matrix(const VECTOR3& arot);
VECTOR3 matrix_to_euler(const MATRIX3& R);

/// Where a vessel landed at longitude `lon`, latitude `lat` (radians) stands: `height` metres
/// above the surface, relative to the body in global axes at its present spin.
VECTOR3 surface_position(const Body& body, double lon, double lat, double height);
/// Orientation of a vessel landed at `lon`, `lat` facing `heading` (radians from north toward
/// east), in the body's own axes: its y axis points up, its z axis along the heading.
MATRIX3 surface_rotation(double lon, double lat, double heading);

/// Brings the vessel's kept frame up to date with its touchdown points and, while it is landed,
/// where it stands; a vessel in flight keeps no place.
void keep_frame(Vessel& v);

/// A landed vessel stands on its three touchdown points, their plane level with the ground: the
/// rotation from the vessel frame to a frame whose y axis is the ground's up (identity when the
/// points lie level in the vessel frame, or do not make a plane).
MATRIX3 stance(const Vessel& v);

/// How far above the ground a landed vessel's origin stands: its height above the plane of its
/// touchdown points, metres.
double touchdown_height(const Vessel& v);

/// Speed along the ground's normal at which a touchdown point meets the ground, m/s, above which
/// the log reports a crash rather than a touchdown: 3 m/s, the sink rate that the landing gear of
/// a crewed lander is built to take (the Apollo lunar module's gear was designed for 10 ft/s).
/// The vessel is not harmed: it bounces on its springs and comes to rest as after any landing.
inline constexpr double CRASH_SPEED = 3.0;

/// How far each touchdown point's spring gives under its share of the vessel's weight, metres.
/// The touchdown points are where the gear stands under that weight, so a vessel at rest stands
/// on them as they are; unloaded, the gear reaches this much further down, and meets the ground
/// first there.
inline constexpr double GROUND_SINK = 0.05;

/// The bounds of a vessel's state, held to by the host lines too, so that every state can be saved
/// and loaded again: distance from the body's centre (m), speed relative to the body (m/s), turn
/// rate (rad/s, a million degrees per second).
inline constexpr double MAX_DISTANCE = 1e15;
inline constexpr double MAX_SPEED = 1e8;
inline constexpr double MAX_TURN_RATE = 1e6 * DEG;

/// Why the vessel's state is out of bounds ("non-finite state" when a number of its position,
/// velocity, orientation, turn rate or propellant is not finite, "state out of range" when its
/// distance, speed or turn rate is beyond the bounds above), or null when it is within them.
const char* state_fault(const Vessel& v);

/// What a step changes of a vessel's flight, kept before the step so that a step that leaves
/// the vessel out of bounds can be taken back.
struct FlightState {
    const Body* body = nullptr;
    int status = 0;
    double longitude = 0, latitude = 0, heading = 0;
    VECTOR3 rpos{}, rvel{}, vrot{};
    MATRIX3 rot{};
};
/// The fault of a flying vessel's state of these figures, or null: "non-finite state" where a
/// figure (or a tank's mass) is not a number or endless, "state out of range" beyond the bounds.
const char* flying_state_fault(const VesselDefinition& d, const VECTOR3& rpos, const VECTOR3& rvel,
                               const VECTOR3& vrot, const MATRIX3& rot);
FlightState flight_state(const Vessel& v);

/// Stops a vessel whose step left it out of bounds: back where `before` had it (or, were that out
/// of bounds too, landed under it), at rest, every thruster off, `faulted` set. The caller reads
/// `faulted` first, to log the fault once while every step faults again.
void stop_on_fault(Vessel& v, const FlightState& before);

/// Empty mass and propellant, kg.
double vessel_mass(const Vessel& v);

/// Sums the thrust of every thruster at its level into `force` and `torque` (vessel frame, about
/// its origin) and burns the propellant of `dt` seconds: thrust / (specific impulse x tank
/// efficiency) kg per second, prorated in the step in which a tank runs dry.
void gather_forces(Vessel& v, double dt);

/// The air's forces on the vessel as it moves now (vessel frame, about its origin), added to
/// `force` and `torque`: the hull's drag against the airflow, the airfoils and control surfaces.
void add_air_loads(const Vessel& v, VECTOR3& force, VECTOR3& torque);

/// A moment at which a vessel met the ground or left it, `at` seconds into the step; a touchdown
/// gives the speed along the ground's normal at that moment (m/s; above CRASH_SPEED a crash).
struct ContactEvent {
    enum Kind { LIFTOFF, TOUCHDOWN } kind = TOUCHDOWN;
    const Vessel* vessel = nullptr;
    double at = 0;
    double speed = 0;
};

/// What a move did that the flight log reports, in the order it happened: each lift-off and
/// touchdown (a bounce is a touchdown, a lift-off and a touchdown again). A step holds at most
/// MAX_EVENTS; a step with more keeps the first ones and the last.
struct MotionReport {
    static constexpr size_t MAX_EVENTS = 16;
    ContactEvent events[MAX_EVENTS];
    size_t count = 0;
    void add(const ContactEvent& e) { events[count < MAX_EVENTS ? count++ : MAX_EVENTS - 1] = e; }
};

/// Moves a vessel by `dt` seconds under gravity (with the body's J2), thrust, the air turning
/// with its body, and the springs and friction of its touchdown points where they meet the
/// ground. A landed vessel stays where it stands while no thruster fires; a vessel that has come
/// to rest on its points for a second, level, is landed again.
void integrate(Vessel& v, double dt, MotionReport& report);
/// The move of a vessel alone, in flight, through no air and out of the ground's reach, where it
/// is: true when it coasted so (nothing to report), false when integrate must move it. A move
/// whose state would fault leaves the vessel as it was, with the reason in `fault`.
bool coast_alone(Vessel& v, double dt, const char*& fault);
inline MotionReport integrate(Vessel& v, double dt) {
    MotionReport report;
    integrate(v, dt, report);
    return report;
}

/// How one vessel sits in another's frame: the rotation from its frame to the other's, and its
/// origin in the other's frame (metres).
struct Pose {
    MATRIX3 rot = _M(1, 0, 0, 0, 1, 0, 0, 0, 1);
    VECTOR3 pos{};
};

/// Pose `inner`, given in the frame of a vessel whose own pose is `outer`, in outer's frame.
Pose compose(const Pose& outer, const Pose& inner);
/// The pose of the frame that `p` is given in, seen from the vessel that `p` places.
Pose inverse(const Pose& p);

/// Where vessel B sits in vessel A's frame when B's port `b` meets A's port `a`: the two ports at
/// one point, B's approach direction opposite A's, the rotation references alike.
Pose docked_pose(const DockPort& a, const DockPort& b);

/// A docked set: its members and each one's pose in the frame of the first, the reference. The
/// reference of a set that stands on the ground is a landed member.
struct DockedSet {
    std::vector<Vessel*> members;
    std::vector<Pose> poses;
};

/// Puts every member of the set where its pose from member `index` says, moving with it: in
/// free flight, with the velocity of its point of that member's frame and the member's angular
/// velocity (at rest when member `index` is landed).
void hold_together(const DockedSet& set, size_t index);

/// Moves a docked set by `dt` seconds as one rigid body (after gather_forces of every member):
/// summed mass, thrust, air and contact forces and torques about the common centre of mass,
/// inertia from every member's moments and place, turned about its principal axes. It lifts off
/// and lands as one vessel does, on the touchdown points of any member.
void integrate_set(const DockedSet& set, double dt, MotionReport& report);
inline MotionReport integrate_set(const DockedSet& set, double dt) {
    MotionReport report;
    integrate_set(set, dt, report);
    return report;
}

/// The vessel's position relative to its body, global axes, metres, as it stands now (landed:
/// on the surface, its touchdown points on the ground).
VECTOR3 relative_position(const Vessel& v);
/// The vessel's velocity relative to its body, global axes, m/s (landed: the ground's).
VECTOR3 relative_velocity(const Vessel& v);
/// The vessel's position in the global frame: its body's position plus its relative position.
VECTOR3 global_position(const Vessel& v);
/// The rotation from the vessel frame to the global frame as it stands now.
MATRIX3 global_rotation(const Vessel& v);
/// The vessel's angular velocity about its own axes, rad/s (landed: its body's spin).
VECTOR3 angular_velocity(const Vessel& v);
/// Sets the vessel's orientation to `R` (vessel frame to global frame). A vessel in free flight
/// takes it as given, made orthonormal; a landed vessel stays on its touchdown points and takes
/// only the heading of R's forward axis (with its stance taken off).
void set_rotation(Vessel& v, const MATRIX3& R);

}  // namespace vek2sim
