#include "sim/core/physics.h"

#include <algorithm>
#include <cmath>

#include "sim/core/bodies.h"
#include "sim/core/vecmath.h"

namespace vek2sim {

namespace {

// Rows of R are turned back into an orthonormal frame, so rounding does not pile up over steps.
MATRIX3 orthonormal(const MATRIX3& R) {
    VECTOR3 x = _V(R.m11, R.m21, R.m31), y = _V(R.m12, R.m22, R.m32);
    x = scale(x, 1 / length(x));
    y = add(y, scale(x, -dot(x, y)));
    y = scale(y, 1 / length(y));
    VECTOR3 z = cross(x, y);
    return _M(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

// Rotation by the vector w (axis times angle, radians) about the vessel's own axes.
MATRIX3 rotation_by(const VECTOR3& w) {
    double angle = length(w);
    if (angle == 0) return identity_matrix();
    return rotation(w.x / angle, w.y / angle, w.z / angle, angle);
}

// A vessel in free flight, coming down, whose origin has come down to its standing height or
// one of whose touchdown points has reached the ground.
bool reached_ground(const Vessel& v) {
    if (v.status != FLYING || !v.body || !(dot(v.rpos, v.rvel) < 0)) return false;
    const double ground = v.body->radius;
    if (length(v.rpos) <= ground + touchdown_height(v)) return true;
    for (const VECTOR3& p : v.def.touchdown) {
        if (length(add(v.rpos, mul(v.rot, p))) <= ground) return true;
    }
    return false;
}

// The vessel stands where it came down, on its touchdown points and at rest; the report gets the
// speed at which it came down.
void touch_down(Vessel& v, MotionReport& report) {
    const double r = length(v.rpos);
    const double down = r > 0 ? -dot(v.rvel, v.rpos) / r : 0.0;
    report.landed = &v;
    report.landing_speed = down;
    v.status = LANDED;
    v.longitude = std::atan2(v.rpos.z, v.rpos.x);
    v.latitude = r > 0 ? std::asin(v.rpos.y / r) : 0.0;
    v.heading = 0;
    set_rotation(v, v.rot);  // it keeps the heading it came down with
    v.rvel = _V(0, 0, 0);
    v.vrot = _V(0, 0, 0);
    keep_frame(v);
}

// The mass that a thrust pushes in a step that burns `burnt` kg at a steady flow and ends at
// mass `m`: the rocket equation gives dv = F dt / burnt x ln((m + burnt) / m), the push of F
// on the logarithmic mean of the two masses; `m` when nothing burns.
double pushed_mass(double m, double burnt) {
    if (!(burnt > 0) || !(m > 0)) return m;
    return burnt / std::log1p(burnt / m);
}

// Whether a landed vessel (or the set it holds) of mass `mass` lifts off under `thrust` (N,
// global axes): only a push along the local vertical beyond the weight there takes it off the
// ground; a vessel without mass has nothing to push.
bool lifts_off(const Vessel& v, double mass, const VECTOR3& thrust) {
    const VECTOR3 pos = relative_position(v);
    const VECTOR3 up = scale(pos, 1 / length(pos));
    const double weight = mass * v.body->gm / dot(pos, pos);
    return mass > 0 && !(dot(thrust, up) <= weight);
}

// The landed vessel leaves the ground: in free flight from where it stood, at rest.
void lift_off(Vessel& v, MotionReport& report) {
    const MATRIX3 R = global_rotation(v);
    const VECTOR3 pos = relative_position(v);
    report.lifted = &v;
    v.status = FLYING;
    v.rpos = pos;
    v.rvel = _V(0, 0, 0);
    v.vrot = _V(0, 0, 0);
    v.rot = R;
}

// The inverse of a 3 x 3 matrix from its cofactors; false when its determinant is not above a
// millionth of a millionth of the cube of its mean diagonal element, where the inverse would be
// rounding.
bool invert(const MATRIX3& a, MATRIX3& out) {
    const double* m = a.data;
    const double c00 = m[4] * m[8] - m[5] * m[7], c01 = m[5] * m[6] - m[3] * m[8],
                 c02 = m[3] * m[7] - m[4] * m[6];
    const double det = m[0] * c00 + m[1] * c01 + m[2] * c02;
    const double mean = (m[0] + m[4] + m[8]) / 3;
    if (!(mean > 0) || !(det > 1e-12 * mean * mean * mean)) return false;
    out = _M(c00, m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],  //
             c01, m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],  //
             c02, m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]);
    for (double& x : out.data) x /= det;
    return true;
}

// Gravity at `r` (relative to the body's centre), m/s^2.
VECTOR3 gravity_at(const Body& body, const VECTOR3& r) {
    const double d = length(r);
    return d > 0 ? scale(r, -body.gm / (d * d * d)) : _V(0, 0, 0);
}

// One step of the centre of mass, position `x` and velocity `v` relative to the body: velocity
// Verlet (kick, drift, kick) under the body's gravity and a push `thrust` (m/s^2, global axes)
// held over the step. The method is symplectic and of second order: position and velocity err
// by O(dt^2) over a fixed span and the orbital energy swings by O(dt^2) without drifting, so an
// orbit keeps its radius over many turns where a first-order step would wander.
void verlet_step(const Body& body, const VECTOR3& thrust, double dt, VECTOR3& x, VECTOR3& v) {
    v = add(v, scale(add(gravity_at(body, x), thrust), dt / 2));
    x = add(x, scale(v, dt));
    v = add(v, scale(add(gravity_at(body, x), thrust), dt / 2));
}

// The angular acceleration about the principal axes (Euler's equations): torque less the
// gyroscopic term w x (I w), over the moments I = mass x moments per unit mass; an axis without
// a moment does not turn.
VECTOR3 angular_acceleration(const VECTOR3& inertia, const VECTOR3& torque, const VECTOR3& w) {
    const VECTOR3 h = _V(inertia.x * w.x, inertia.y * w.y, inertia.z * w.z);
    const VECTOR3 net = sub(torque, cross(w, h));
    return _V(inertia.x > 0 ? net.x / inertia.x : 0, inertia.y > 0 ? net.y / inertia.y : 0,
              inertia.z > 0 ? net.z / inertia.z : 0);
}

// The torque of the air against a turning vessel, vessel frame, N m: about each axis
// -1/2 rho k w |w| size^5, k the vessel's rotational drag coefficient for that axis, as for a
// body of length `size` whose ends sweep through the air at w x size; none in vacuum.
VECTOR3 rotational_drag(const Vessel& v, const VECTOR3& w) {
    if (!v.body) return _V(0, 0, 0);
    const double rho = air_density(*v.body, length(relative_position(v)) - v.body->radius);
    if (!(rho > 0)) return _V(0, 0, 0);
    const double s = v.def.size, c = -0.5 * rho * s * s * s * s * s;
    const VECTOR3& k = v.def.rot_drag;
    return _V(c * k.x * w.x * std::fabs(w.x), c * k.y * w.y * std::fabs(w.y),
              c * k.z * w.z * std::fabs(w.z));
}

// The air's dynamic viscosity, Pa s (air at 15 C), for an airfoil's Reynolds number.
constexpr double AIR_VISCOSITY = 1.8e-5;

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

// The air's forces on a vessel moving at `air` (its velocity through the air, vessel frame, m/s)
// where the density is `rho`, added to `force` and `torque` (about the origin, vessel frame).
void add_air_forces(Vessel& v, const VECTOR3& air, double rho, VECTOR3& force, VECTOR3& torque) {
    const double speed = length(air);
    if (!(speed > 0) || !(rho > 0)) return;
    const double q = 0.5 * rho * speed * speed;
    const double sound = air_at(*v.body, length(v.rpos) - v.body->radius).sound_speed;
    const double mach = sound > 0 ? speed / sound : 0;
    const VesselDefinition& d = v.def;
    // The hull: along each axis -1/2 rho v_i |v_i| cw A, the area the cross section seen along
    // that axis, cw that of the direction (forward, backward, lateral, vertical).
    const double cz = air.z >= 0 ? d.cw[0] : d.cw[1];
    force = add(force, _V(-0.5 * rho * air.x * std::fabs(air.x) * d.cw[2] * d.cross_sections.x,
                          -0.5 * rho * air.y * std::fabs(air.y) * d.cw[3] * d.cross_sections.y,
                          -0.5 * rho * air.z * std::fabs(air.z) * cz * d.cross_sections.z));
    // Airfoils: in their plane (y-z for lift up, x-z for lift sideways) the flow angle is
    // atan2(-v_up, v_forward), positive with the flow from below (or from the left); lift at right
    // angles to the flow in that plane, drag against it, both q S c_l and q S c_d; the moment
    // q S chord c_m turns the nose toward the lift's side.
    for (Airfoil& a : v.def.airfoils) {
        if (!a.cf) continue;
        const bool up = a.align == LIFT_VERTICAL;
        const double across = up ? air.y : air.x;
        const double in_plane = std::sqrt(across * across + air.z * air.z);
        if (!(in_plane > 0)) continue;
        const double aoa = std::atan2(-across, air.z);
        const double re = rho * speed * a.chord / AIR_VISCOSITY;
        double cl = 0, cm = 0, cd = 0;
        a.cf(v.iface, aoa, mach, re, a.context, &cl, &cm, &cd);
        const double ux = up ? 0 : air.x / in_plane, uy = up ? air.y / in_plane : 0,
                     uz = air.z / in_plane;
        // Lift: the flow's direction turned a quarter toward the lift side (+y or +x).
        const VECTOR3 lift_dir = up ? _V(0, uz, -uy) : _V(uz, 0, -ux);
        const VECTOR3 drag_dir = _V(-ux, -uy, -uz);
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

}  // namespace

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
    double r = body.radius + height;
    return _V(r * std::cos(lat) * std::cos(lon), r * std::sin(lat),
              r * std::cos(lat) * std::sin(lon));
}

MATRIX3 surface_rotation(double lon, double lat, double heading) {
    VECTOR3 up = _V(std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon));
    VECTOR3 north =
        _V(-std::sin(lat) * std::cos(lon), std::cos(lat), -std::sin(lat) * std::sin(lon));
    VECTOR3 east = _V(-std::sin(lon), 0, std::cos(lon));
    VECTOR3 forward = add(scale(north, std::cos(heading)), scale(east, std::sin(heading)));
    VECTOR3 right = add(scale(east, std::cos(heading)), scale(north, -std::sin(heading)));
    // Columns: the vessel's x (right), y (up) and z (forward) axes in the global frame.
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
        for (int i = 0; i < 3; ++i) k.touchdown[i] = v.def.touchdown[i];
        k.has_stance = true;
    }
    if (v.status != LANDED || !v.body) {
        k.has_place = false;
        return;
    }
    if (place_kept(v)) return;
    k.rot = mul(surface_rotation(v.longitude, v.latitude, v.heading), k.stance);
    k.rpos = surface_position(*v.body, v.longitude, v.latitude, k.height);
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
    if (place_kept(v)) return v.kept_frame.rpos;
    return surface_position(*v.body, v.longitude, v.latitude, touchdown_height(v));
}

VECTOR3 relative_velocity(const Vessel& v) {
    return v.status == LANDED ? _V(0, 0, 0) : v.rvel;
}

VECTOR3 global_position(const Vessel& v) {
    VECTOR3 rel = relative_position(v);
    return v.body ? add(v.body->pos, rel) : rel;
}

MATRIX3 global_rotation(const Vessel& v) {
    if (v.status != LANDED) return v.rot;
    if (place_kept(v)) return v.kept_frame.rot;
    return mul(surface_rotation(v.longitude, v.latitude, v.heading), stance(v));
}

VECTOR3 angular_velocity(const Vessel& v) {
    return v.status == LANDED ? _V(0, 0, 0) : v.vrot;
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
    const MATRIX3 level = mul(R, transpose(stance(v)));
    VECTOR3 forward = _V(level.m13, level.m23, level.m33);
    double n = dot(forward, north), e = dot(forward, east);
    if (n * n + e * e > 1e-24) v.heading = std::atan2(e, n);
}

void gather_forces(Vessel& v, double dt) {
    VECTOR3 force{}, torque{};
    double burnt = 0;
    // The levels lie together; only a thruster that has one is read further.
    const RecordList<double, 32>& levels = v.def.thruster_levels;
    for (size_t i = 0; i < levels.size(); ++i) {
        const double level = levels[i];
        if (level <= 0) continue;
        const Thruster& t = v.def.thrusters[i];
        if (t.max0 <= 0) continue;
        Propellant* tank =
            t.propellant >= 0 ? &v.def.propellants[static_cast<size_t>(t.propellant)] : nullptr;
        if (tank && tank->mass <= 0) continue;
        double thrust = level * t.max0;
        if (tank && t.isp0 > 0 && dt > 0) {
            const double efficiency = tank->efficiency > 0 ? tank->efficiency : 1;
            double burn = thrust / (t.isp0 * efficiency) * dt;
            // A tank that holds less than the step would burn runs dry within the step: the
            // thrust over the step is what its propellant gives, so that a gram fired for a step
            // gives a gram's impulse. A thrust beyond any number burns the tank empty.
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
    }
    // The air acts on a vessel in flight: bodies do not turn, so the air is at rest relative to
    // the body and the airflow is the vessel's own velocity turned into its frame.
    if (v.status == FLYING && v.body) {
        const double rho = air_density(*v.body, length(v.rpos) - v.body->radius);
        if (rho > 0) add_air_forces(v, mul(transpose(v.rot), v.rvel), rho, force, torque);
    }
    v.force = force;
    v.torque = torque;
    v.burnt = burnt;
}

MotionReport integrate(Vessel& v, double dt) {
    keep_frame(v);
    if (!(dt > 0) || !v.body) return {};
    const double m = vessel_mass(v);
    // A vessel without mass falls like any other, but its thrusters have nothing to push.
    const bool pushed = m > 0;
    const Body& body = *v.body;

    MotionReport report;
    if (v.status == LANDED) {
        if (!lifts_off(v, m, mul(global_rotation(v), v.force)))
            return report;  // the ground holds it
        lift_off(v, report);
    }

    // Free flight: the thrust is taken as it stands at the start of the step, on the mass as it
    // falls through the step.
    const VECTOR3 push =
        pushed ? scale(mul(v.rot, v.force), 1 / pushed_mass(m, v.burnt)) : _V(0, 0, 0);
    verlet_step(body, push, dt, v.rpos, v.rvel);
    // Turning about the principal axes, inertia the mass times its moments per unit mass: a
    // midpoint step of Euler's equations (second order, as the motion of the centre), the
    // attitude turned by the mean angular velocity of the step.
    if (pushed) {
        const VECTOR3& pmi = v.def.pmi;
        const VECTOR3 inertia = _V(m * pmi.x, m * pmi.y, m * pmi.z);
        const VECTOR3 w0 = v.vrot;
        const VECTOR3 a0 = angular_acceleration(inertia, add(v.torque, rotational_drag(v, w0)), w0);
        const VECTOR3 wm = add(w0, scale(a0, dt / 2));
        const VECTOR3 am = angular_acceleration(inertia, add(v.torque, rotational_drag(v, wm)), wm);
        v.vrot = add(w0, scale(am, dt));
        v.rot = orthonormal(mul(v.rot, rotation_by(scale(add(w0, v.vrot), dt / 2))));
    } else {
        v.rot = orthonormal(mul(v.rot, rotation_by(scale(v.vrot, dt))));
    }

    if (reached_ground(v)) touch_down(v, report);
    return report;
}

namespace {

bool finite(const VECTOR3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

const char* state_fault(const Vessel& v) {
    bool finite_state = true;
    for (const Propellant& p : v.def.propellants)
        finite_state = finite_state && std::isfinite(p.mass);
    if (v.status == LANDED) {
        finite_state = finite_state && std::isfinite(v.longitude) && std::isfinite(v.latitude) &&
                       std::isfinite(v.heading);
        return finite_state ? nullptr : "non-finite state";
    }
    for (double x : v.rot.data) finite_state = finite_state && std::isfinite(x);
    if (!finite_state || !finite(v.rpos) || !finite(v.rvel) || !finite(v.vrot))
        return "non-finite state";
    if (length(v.rpos) > MAX_DISTANCE || length(v.rvel) > MAX_SPEED ||
        length(v.vrot) > MAX_TURN_RATE)
        return "state out of range";
    return nullptr;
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
    for (Propellant& p : v.def.propellants)
        if (!std::isfinite(p.mass)) p.mass = 0;
    if (state_fault(v)) {
        // The state before the step was out of bounds too (set from outside the physics): the
        // ground under the vessel is a state that is always in bounds. Its direction is taken
        // with the position scaled to its largest component, whose square cannot overflow.
        VECTOR3 at = finite(before.rpos) ? before.rpos : _V(0, 0, 0);
        const double big = std::max({std::fabs(at.x), std::fabs(at.y), std::fabs(at.z)});
        if (big > 0) at = scale(at, 1 / big);
        const double r = length(at);
        v.status = LANDED;
        v.longitude = r > 0 ? std::atan2(at.z, at.x) : 0.0;
        v.latitude = r > 0 ? std::asin(at.y / r) : 0.0;
        v.heading = 0;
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

MotionReport integrate_set(const DockedSet& set, double dt) {
    if (!(dt > 0) || set.members.empty() || !set.members.front()->body) return {};
    Vessel& ref = *set.members.front();
    const Body& body = *ref.body;
    for (Vessel* m : set.members) keep_frame(*m);

    // The set as one body, in the reference's frame: mass, centre of mass, then thrust, torque
    // about the centre of mass and inertia about it (each member's principal moments turned into
    // the reference's frame, plus its mass at its distance from the centre).
    double mass = 0, burnt = 0;
    VECTOR3 centre{};
    for (size_t i = 0; i < set.members.size(); ++i) {
        const double m = vessel_mass(*set.members[i]);
        mass += m;
        burnt += set.members[i]->burnt;
        centre = add(centre, scale(set.poses[i].pos, m));
    }
    const bool pushed = mass > 0;
    if (pushed) centre = scale(centre, 1 / mass);
    VECTOR3 force{}, torque{};
    MATRIX3 inertia = _M(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (size_t i = 0; i < set.members.size(); ++i) {
        const Vessel& member = *set.members[i];
        const Pose& p = set.poses[i];
        const VECTOR3 f = mul(p.rot, member.force);
        const VECTOR3 d = sub(p.pos, centre);
        force = add(force, f);
        torque = add(torque, add(mul(p.rot, member.torque), cross(d, f)));
        const double m = vessel_mass(member);
        const VECTOR3& pmi = member.def.pmi;
        const MATRIX3 own =
            mul(mul(p.rot, _M(pmi.x, 0, 0, 0, pmi.y, 0, 0, 0, pmi.z)), transpose(p.rot));
        const double dd = dot(d, d);
        const MATRIX3 offset = _M(dd - d.x * d.x, -d.x * d.y, -d.x * d.z,  //
                                  -d.y * d.x, dd - d.y * d.y, -d.y * d.z,  //
                                  -d.z * d.x, -d.z * d.y, dd - d.z * d.z);
        for (int k = 0; k < 9; ++k) inertia.data[k] += m * (own.data[k] + offset.data[k]);
    }

    MotionReport report;
    if (ref.status == LANDED) {
        if (!lifts_off(ref, mass,
                       mul(global_rotation(ref), force))) {  // the ground holds the whole set
            hold_together(set, 0);
            return report;
        }
        lift_off(ref, report);
    }

    // Free flight of the centre of mass, the same step as for one vessel.
    const MATRIX3 R0 = ref.rot;
    VECTOR3 w = ref.vrot;
    VECTOR3 xc = add(ref.rpos, mul(R0, centre));
    VECTOR3 vc = add(ref.rvel, mul(R0, cross(w, centre)));
    verlet_step(body, pushed ? scale(mul(R0, force), 1 / pushed_mass(mass, burnt)) : _V(0, 0, 0),
                dt, xc, vc);
    // Turning: the angular velocity grows by the inverse inertia times the torque (a set's
    // gyroscopic term is left out); an inertia without an inverse turns nothing.
    MATRIX3 inverse_inertia;
    if (pushed && invert(inertia, inverse_inertia))
        w = add(w, scale(mul(inverse_inertia, torque), dt));
    const MATRIX3 R1 = orthonormal(mul(R0, rotation_by(scale(w, dt))));
    ref.rot = R1;
    ref.vrot = w;
    ref.rpos = sub(xc, mul(R1, centre));
    ref.rvel = sub(vc, mul(R1, cross(w, centre)));
    hold_together(set, 0);

    // The first member to reach the ground stands there and holds the others.
    for (size_t i = 0; i < set.members.size(); ++i) {
        if (!reached_ground(*set.members[i])) continue;
        touch_down(*set.members[i], report);
        hold_together(set, i);
        return report;
    }
    return report;
}

}  // namespace vek2sim
