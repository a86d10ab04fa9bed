#include "sim/core/physics.h"

#include <algorithm>
#include <cmath>

#include "sim/core/air_loads.h"
#include "sim/core/bodies.h"
#include "sim/core/geodesy.h"
#include "sim/core/vecmath.h"

namespace vek2sim {

namespace {

// The lift direction of an airfoil or control surface's axis in the vessel frame.
VECTOR3 control_axis(const ControlSurface& c) {
    switch (c.axis) {
        case AIRCTRL_AXIS_YPOS:
            return _V(0, 1, 0);
        case AIRCTRL_AXIS_YNEG:
            return _V(0, -1, 0);
        case AIRCTRL_AXIS_XPOS:
            return _V(1, 0, 0);
        case AIRCTRL_AXIS_XNEG:
            return _V(-1, 0, 0);
        default:
            return c.type == AIRCTRL_RUDDER || c.type == AIRCTRL_RUDDERTRIM ? _V(1, 0, 0)
                                                                            : _V(0, 1, 0);
    }
}

}  // namespace

void add_air_forces(const Vessel& v, const VECTOR3& air, const AirState& at, VECTOR3& force,
                    VECTOR3& torque) {
    const double speed = length(air), rho = at.density;
    if (!(speed > 0) || !(rho > 0)) return;
    const double q = 0.5 * rho * speed * speed;
    const double mach = at.sound_speed > 0 ? speed / at.sound_speed : 0;
    const VesselDefinition& d = v.def;
    // The hull: drag q cw A against the flow, cw and A blended by the flow's direction u from
    // the values along each axis, cw A = ux^2 cw_x A_x + uy^2 cw_y A_y + uz^2 cw_z A_z (cw_z the
    // forward or backward one): along an axis the axis's own figures, a sphere the same drag
    // whichever way it is turned.
    const double cz = air.z >= 0 ? d.cw[0] : d.cw[1];
    const double ux = air.x / speed, uy = air.y / speed, uz = air.z / speed;
    const double cwa = ux * ux * d.cw[2] * d.cross_sections.x +
                       uy * uy * d.cw[3] * d.cross_sections.y + uz * uz * cz * d.cross_sections.z;
    force = add(force, scale(air, -q * cwa / speed));
    // Airfoils: in their plane (y-z for lift up, x-z for lift sideways) the flow angle is
    // atan2(-v_up, v_forward), positive with the flow from below (or from the left); lift at right
    // angles to the flow in that plane, drag against it, both q S c_l and q S c_d; the moment
    // q S chord c_m turns the nose toward the lift's side.
    for (const Airfoil& a : v.def.airfoils) {
        if (!a.cf) continue;
        const bool up = a.align == LIFT_VERTICAL;
        const double across = up ? air.y : air.x;
        const double in_plane = std::sqrt(across * across + air.z * air.z);
        if (!(in_plane > 0)) continue;
        const double aoa = std::atan2(-across, air.z);
        const double re = at.viscosity > 0 ? rho * speed * a.chord / at.viscosity : 0;
        double cl = 0, cm = 0, cd = 0;
        a.cf(v.iface, aoa, mach, re, a.context, &cl, &cm, &cd);
        const double fx = up ? 0 : air.x / in_plane, fy = up ? air.y / in_plane : 0,
                     fz = air.z / in_plane;
        // Lift: the flow's direction turned a quarter toward the lift side (+y or +x).
        const VECTOR3 lift_dir = up ? _V(0, fz, -fy) : _V(fz, 0, -fx);
        const VECTOR3 drag_dir = _V(-fx, -fy, -fz);
        const VECTOR3 f = add(scale(lift_dir, q * a.area * cl), scale(drag_dir, q * a.area * cd));
        force = add(force, f);
        torque = add(torque, cross(a.ref, f));
        const double moment = q * a.area * a.chord * cm;
        // Nose up is a turn about -x, nose right about +y (x right, y up, z forward).
        torque = add(torque, up ? _V(-moment, 0, 0) : _V(0, moment, 0));
    }
    // Control surfaces: a lift of q S dcl x deflection along their axis, at their place.
    for (const ControlSurface& c : v.def.control_surfaces) {
        if (c.level == 0) continue;
        const VECTOR3 f = scale(control_axis(c), q * c.area * c.dcl * c.level);
        force = add(force, f);
        torque = add(torque, cross(c.ref, f));
    }
}

VECTOR3 rotational_drag(const Vessel& v, const VECTOR3& w, double rho) {
    if (!(rho > 0)) return _V(0, 0, 0);
    const double s = v.def.size, c = -0.5 * rho * s * s * s * s * s;
    const VECTOR3& k = v.def.rot_drag;
    return _V(c * k.x * w.x * std::fabs(w.x), c * k.y * w.y * std::fabs(w.y),
              c * k.z * w.z * std::fabs(w.z));
}

MATRIX3 euler_to_matrix(const VECTOR3& a) {
    double ca = std::cos(a.x), sa = std::sin(a.x), cb = std::cos(a.y), sb = std::sin(a.y);
    double cc = std::cos(a.z), sc = std::sin(a.z);
    MATRIX3 rx = _M(1, 0, 0, 0, ca, sa, 0, -sa, ca);
    MATRIX3 ry = _M(cb, 0, sb, 0, 1, 0, -sb, 0, cb);
    MATRIX3 rz = _M(cc, sc, 0, -sc, cc, 0, 0, 0, 1);
    return mul(mul(rx, ry), rz);
}

VECTOR3 matrix_to_euler(const MATRIX3& R) {
    // R = Rx(a) Ry(b) Rz(c) has m13 = sin b, m23 = sin a cos b, m33 = cos a cos b,
    // m12 = cos b sin c, m11 = cos b cos c.
    double b = std::asin(R.m13 > 1 ? 1 : (R.m13 < -1 ? -1 : R.m13));
    return _V(std::atan2(R.m23, R.m33), b, std::atan2(R.m12, R.m11));
}

VECTOR3 surface_position(const Body& body, double lon, double lat, double height) {
    return to_global_axes(body, surface_point(body, lon, lat, height));
}

MATRIX3 surface_rotation(double lon, double lat, double heading) {
    VECTOR3 up = _V(std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon));
    VECTOR3 north =
        _V(-std::sin(lat) * std::cos(lon), std::cos(lat), -std::sin(lat) * std::sin(lon));
    VECTOR3 east = _V(-std::sin(lon), 0, std::cos(lon));
    VECTOR3 forward = add(scale(north, std::cos(heading)), scale(east, std::sin(heading)));
    VECTOR3 right = add(scale(east, std::cos(heading)), scale(north, -std::sin(heading)));
    // Columns: the vessel's x (right), y (up) and z (forward) axes in the body's axes.
    return _M(right.x, up.x, forward.x, right.y, up.y, forward.y, right.z, up.z, forward.z);
}

namespace {

bool same(const VECTOR3& a, const VECTOR3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The kept stance holds for the vessel's touchdown points as they are now.
bool stance_kept(const Vessel& v) {
    const KeptFrame& k = v.kept_frame;
    const VECTOR3* t = v.def.touchdown;
    return k.has_stance && same(k.touchdown[0], t[0]) && same(k.touchdown[1], t[1]) &&
           same(k.touchdown[2], t[2]);
}

// The kept place holds for where the landed vessel stands now.
bool place_kept(const Vessel& v) {
    const KeptFrame& k = v.kept_frame;
    return k.has_place && v.status == LANDED && v.body && k.radius == v.body->radius &&
           k.longitude == v.longitude && k.latitude == v.latitude && k.heading == v.heading &&
           stance_kept(v);
}

MATRIX3 stance_of(const VECTOR3* t) {
    // The normal of the plane through the three points, turned to point from them toward the
    // vessel's up (+y); points in a line, or a plane standing on its edge, leave the vessel
    // upright.
    VECTOR3 n = cross(sub(t[1], t[0]), sub(t[2], t[0]));
    const double len = length(n);
    if (!(len > 0)) return identity_matrix();
    n = scale(n, 1 / len);
    if (n.y < 0) n = scale(n, -1);
    if (!(n.y > 1e-9)) return identity_matrix();
    // The smallest turn that takes n onto +y: about the axis n x y by the angle between them.
    const VECTOR3 axis = cross(n, _V(0, 1, 0));
    const double s = length(axis);
    if (!(s > 1e-15)) return identity_matrix();
    const double angle = std::atan2(s, n.y);
    return rotation(axis.x / s, axis.y / s, axis.z / s, angle);
}

// The origin's height above the plane of the points once the stance T has levelled it.
double height_of(const MATRIX3& T, const VECTOR3* t) {
    return -(mul(T, t[0]).y + mul(T, t[1]).y + mul(T, t[2]).y) / 3;
}

}  // namespace

MATRIX3 stance(const Vessel& v) {
    return stance_kept(v) ? v.kept_frame.stance : stance_of(v.def.touchdown);
}

double touchdown_height(const Vessel& v) {
    if (stance_kept(v)) return v.kept_frame.height;
    return height_of(stance_of(v.def.touchdown), v.def.touchdown);
}

void keep_frame(Vessel& v) {
    KeptFrame& k = v.kept_frame;
    if (!stance_kept(v)) {
        k.has_place = false;  // the place stands on the stance
        k.stance = stance_of(v.def.touchdown);
        k.height = height_of(k.stance, v.def.touchdown);
        // As the motion's reach of a vessel alone: the farthest of the points and the origin.
        double reach = 0;
        for (const VECTOR3& t : v.def.touchdown) reach = std::max(reach, dot(t, t));
        k.reach = std::sqrt(std::max(reach, 0.0));
        for (int i = 0; i < 3; ++i) k.touchdown[i] = v.def.touchdown[i];
        k.has_stance = true;
    }
    if (v.status != LANDED || !v.body) {
        k.has_place = false;
        return;
    }
    if (place_kept(v)) return;
    k.rot = mul(surface_rotation(v.longitude, v.latitude, v.heading), k.stance);
    k.rpos = surface_point(*v.body, v.longitude, v.latitude, k.height);
    k.radius = v.body->radius;
    k.longitude = v.longitude;
    k.latitude = v.latitude;
    k.heading = v.heading;
    k.has_place = true;
}

double vessel_mass(const Vessel& v) {
    double m = v.def.empty_mass;
    for (const Propellant& p : v.def.propellants) m += p.mass;
    return m;
}

VECTOR3 relative_position(const Vessel& v) {
    if (v.status != LANDED || !v.body) return v.rpos;
    if (place_kept(v)) return to_global_axes(*v.body, v.kept_frame.rpos);
    return surface_position(*v.body, v.longitude, v.latitude, touchdown_height(v));
}

VECTOR3 relative_velocity(const Vessel& v) {
    if (v.status != LANDED || !v.body) return v.rvel;
    return ground_velocity(*v.body, relative_position(v));
}

VECTOR3 global_position(const Vessel& v) {
    VECTOR3 rel = relative_position(v);
    return v.body ? add(v.body->pos, rel) : rel;
}

MATRIX3 global_rotation(const Vessel& v) {
    if (v.status != LANDED || !v.body) return v.rot;
    const MATRIX3 own = place_kept(v)
                            ? v.kept_frame.rot
                            : mul(surface_rotation(v.longitude, v.latitude, v.heading), stance(v));
    return global_axes(*v.body, own);
}

VECTOR3 angular_velocity(const Vessel& v) {
    if (v.status != LANDED || !v.body) return v.vrot;
    return mul(transpose(global_rotation(v)), spin_vector(*v.body));
}

void set_rotation(Vessel& v, const MATRIX3& R) {
    if (v.status == FLYING) {
        v.rot = orthonormal(R);
        return;
    }
    // The heading is the angle from north toward east of the forward axis (R's third column)
    // in the local horizontal plane; a forward axis straight up or down leaves it as it was.
    const double lon = v.longitude, lat = v.latitude;
    VECTOR3 north =
        _V(-std::sin(lat) * std::cos(lon), std::cos(lat), -std::sin(lat) * std::sin(lon));
    VECTOR3 east = _V(-std::sin(lon), 0, std::cos(lon));
    const MATRIX3 level =
        v.body ? mul(body_axes(*v.body, R), transpose(stance(v))) : mul(R, transpose(stance(v)));
    VECTOR3 forward = _V(level.m13, level.m23, level.m33);
    double n = dot(forward, north), e = dot(forward, east);
    if (n * n + e * e > 1e-24) v.heading = std::atan2(e, n);
}

namespace {

// Each firing thruster (a level and a maximum above 0) in the order of the thrusters, as
// `visit(thruster, thrust at its level, N)`, while `visit` says to go on. The levels lie together;
// only a thruster that has one is read further.
template <class Visit>
void each_firing(const Vessel& v, Visit visit) {
    const RecordList<double, 32>& levels = v.def.thruster_levels;
    for (size_t i = 0; i < levels.size(); ++i) {
        const double level = levels[i];
        if (level <= 0) continue;
        const double max0 = v.def.thruster_max0[i];
        if (max0 <= 0) continue;
        if (!visit(v.def.thrusters[i], level * max0)) return;
    }
}

// The thrust of every firing thruster, each tank burning what its thrusters take of it over `dt`:
// a tank that holds less than the step would burn runs dry within the step, and the thrust over
// the step is what its propellant gives, so that a gram fired for a step gives a gram's impulse.
// A thrust beyond any number burns the tank empty.
void burn_thrusters(Vessel& v, double dt) {
    VECTOR3 force{}, torque{};
    double burnt = 0;
    each_firing(v, [&](const Thruster& t, double thrust) {
        Propellant* tank =
            t.propellant >= 0 ? &v.def.propellants[static_cast<size_t>(t.propellant)] : nullptr;
        if (tank && tank->mass <= 0) return true;
        if (tank && t.isp0 > 0 && dt > 0) {
            const double efficiency = tank->efficiency > 0 ? tank->efficiency : 1;
            double burn = thrust / (t.isp0 * efficiency) * dt;
            if (burn > tank->mass && std::isfinite(burn)) {
                thrust *= tank->mass / burn;
                burn = tank->mass;
            }
            tank->mass -= burn;
            if (!(tank->mass > 0)) tank->mass = 0;
            if (std::isfinite(burn)) burnt += burn;
        }
        VECTOR3 f = scale(t.dir, thrust);
        force = add(force, f);
        torque = add(torque, cross(t.pos, f));
        return true;
    });
    v.force = force;
    v.torque = torque;
    v.burnt = burnt;
}

// Makes the kept thrust for the thrusters as they are, the force and torque by the same sums in
// the same order as burn_thrusters, and each tank's flow in all; invalid where a firing thruster
// draws on a tank beyond the first few.
void keep_thrust(Vessel& v) {
    ThrustCache& c = v.thrust;
    c.version = v.def.thrust_version;
    c.valid = false;
    c.force = c.torque = _V(0, 0, 0);
    c.tanks = 0;
    bool all = true;
    each_firing(v, [&](const Thruster& t, double thrust) {
        if (t.propellant >= 0) {
            Propellant* tank = &v.def.propellants[static_cast<size_t>(t.propellant)];
            unsigned k = 0;
            while (k < c.tanks && c.flow[k].tank != tank) ++k;
            if (k == c.tanks) {
                if (k == ThrustCache::TANKS) return all = false;
                c.flow[c.tanks++] = {tank, 0.0};
            }
            if (t.isp0 > 0) {
                const double efficiency = tank->efficiency > 0 ? tank->efficiency : 1;
                c.flow[k].rate += thrust / (t.isp0 * efficiency);
            }
        }
        VECTOR3 f = scale(t.dir, thrust);
        c.force = add(c.force, f);
        c.torque = add(c.torque, cross(t.pos, f));
        return true;
    });
    c.valid = all;
}

}  // namespace

void gather_forces(Vessel& v, double dt) {
    ThrustCache& c = v.thrust;
    if (c.version != v.def.thrust_version || !c.valid) keep_thrust(v);
    // The kept thrust holds while every tank it draws on keeps some propellant through the
    // step, with a margin for rounding.
    bool holds = c.valid;
    const double step = dt > 0 ? dt : 0;
    for (unsigned k = 0; holds && k < c.tanks; ++k)
        holds = c.flow[k].tank->mass > c.flow[k].rate * step * (1 + 1e-9);
    if (!holds) {
        burn_thrusters(v, dt);
        return;
    }
    // Each tank burns the flow of all its thrusters at once.
    double burnt = 0;
    for (unsigned k = 0; k < c.tanks; ++k) {
        const double burn = c.flow[k].rate * step;
        c.flow[k].tank->mass -= burn;
        burnt += burn;
    }
    v.force = c.force;
    v.torque = c.torque;
    v.burnt = burnt;
}

namespace {

bool finite(const VECTOR3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

namespace {

// The faults of a flying state, each figure looked at on its own.
const char* flying_fault_in_full(const VesselDefinition& d, const VECTOR3& rpos,
                                 const VECTOR3& rvel, const VECTOR3& vrot, const MATRIX3& rot) {
    bool finite_state = true;
    for (const Propellant& p : d.propellants) finite_state = finite_state && std::isfinite(p.mass);
    for (double x : rot.data) finite_state = finite_state && std::isfinite(x);
    if (!finite_state || !finite(rpos) || !finite(rvel) || !finite(vrot)) return "non-finite state";
    if (length(rpos) > MAX_DISTANCE || length(rvel) > MAX_SPEED || length(vrot) > MAX_TURN_RATE)
        return "state out of range";
    return nullptr;
}

}  // namespace

const char* flying_state_fault(const VesselDefinition& d, const VECTOR3& rpos, const VECTOR3& rvel,
                               const VECTOR3& vrot, const MATRIX3& rot) {
    // A sum of figures is finite only when each of them is (one that is not a number, or endless,
    // makes it so too); a sum of figures within the bounds cannot overflow. Within the bounds
    // the squares tell as the lengths do.
    double sum = 0;
    for (const Propellant& p : d.propellants) sum += p.mass;
    for (double x : rot.data) sum += x;
    const double r2 = dot(rpos, rpos), v2 = dot(rvel, rvel), w2 = dot(vrot, vrot);
    sum += r2 + v2 + w2;
    if (std::isfinite(sum) && r2 <= MAX_DISTANCE * MAX_DISTANCE && v2 <= MAX_SPEED * MAX_SPEED &&
        w2 <= MAX_TURN_RATE * MAX_TURN_RATE)
        return nullptr;
    return flying_fault_in_full(d, rpos, rvel, vrot, rot);
}

const char* state_fault(const Vessel& v) {
    if (v.status != LANDED) return flying_state_fault(v.def, v.rpos, v.rvel, v.vrot, v.rot);
    double sum = v.longitude + v.latitude + v.heading;
    for (const Propellant& p : v.def.propellants) sum += p.mass;
    if (std::isfinite(sum)) return nullptr;
    for (const Propellant& p : v.def.propellants)
        if (!std::isfinite(p.mass)) return "non-finite state";
    return std::isfinite(v.longitude) && std::isfinite(v.latitude) && std::isfinite(v.heading)
               ? nullptr
               : "non-finite state";
}

FlightState flight_state(const Vessel& v) {
    return {v.body, v.status, v.longitude, v.latitude, v.heading, v.rpos, v.rvel, v.vrot, v.rot};
}

void stop_on_fault(Vessel& v, const FlightState& before) {
    v.faulted = true;
    v.body = before.body;
    v.status = before.status == LANDED ? LANDED : FLYING;
    v.longitude = before.longitude;
    v.latitude = before.latitude;
    v.heading = before.heading;
    v.rpos = before.rpos;
    v.rot = before.rot;
    v.rvel = v.vrot = _V(0, 0, 0);
    for (double& level : v.def.thruster_levels) level = 0;
    v.def.thrust_changed();
    for (Propellant& p : v.def.propellants)
        if (!std::isfinite(p.mass)) p.mass = 0;
    if (state_fault(v)) {
        // The state before the step was out of bounds too (set from outside the physics): the
        // ground under the vessel is a state that is always in bounds. Its direction is taken
        // with the position scaled to its largest component, whose square cannot overflow.
        VECTOR3 at = finite(before.rpos) ? before.rpos : _V(0, 0, 0);
        if (v.body) at = to_body_axes(*v.body, at);
        const double big = std::max({std::fabs(at.x), std::fabs(at.y), std::fabs(at.z)});
        if (big > 0) at = scale(at, 1 / big);
        const double r = length(at);
        v.status = LANDED;
        v.longitude = r > 0 ? std::atan2(at.z, at.x) : 0.0;
        v.latitude = r > 0 ? std::asin(at.y / r) : 0.0;
        v.heading = 0;
        v.contact = false;
        v.rpos = _V(0, 0, 0);
        v.rot = identity_matrix();
    }
}

Pose compose(const Pose& outer, const Pose& inner) {
    return {mul(outer.rot, inner.rot), add(outer.pos, mul(outer.rot, inner.pos))};
}

Pose inverse(const Pose& p) {
    const MATRIX3 back = transpose(p.rot);
    return {back, scale(mul(back, p.pos), -1)};
}

Pose docked_pose(const DockPort& a, const DockPort& b) {
    // Each port's frame: its direction, its rotation reference and their cross product. B's
    // frame is turned onto A's with the direction reversed: R (db, rb) = (-da, ra).
    const VECTOR3 da = scale(a.dir, -1);
    const MATRIX3 fa = from_columns(da, a.rot, cross(da, a.rot));
    const MATRIX3 fb = from_columns(b.dir, b.rot, cross(b.dir, b.rot));
    const MATRIX3 rot = mul(fa, transpose(fb));
    return {rot, sub(a.pos, mul(rot, b.pos))};
}

void hold_together(const DockedSet& set, size_t index) {
    const Vessel& ref = *set.members[index];
    const MATRIX3 R = global_rotation(ref);
    const VECTOR3 pos = relative_position(ref), vel = relative_velocity(ref),
                  w = angular_velocity(ref);
    const Pose from_ref = inverse(set.poses[index]);
    for (size_t i = 0; i < set.members.size(); ++i) {
        if (i == index) continue;
        const Pose rel = compose(from_ref, set.poses[i]);
        Vessel& m = *set.members[i];
        m.body = ref.body;
        m.status = FLYING;
        m.rot = mul(R, rel.rot);
        m.rpos = add(pos, mul(R, rel.pos));
        m.rvel = add(vel, mul(R, cross(w, rel.pos)));
        m.vrot = mul(transpose(rel.rot), w);
    }
}

}  // namespace vek2sim
