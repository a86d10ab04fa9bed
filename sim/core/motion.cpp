// The motion of a vessel, or of a docked set as one rigid body, over one step.
//
// The step is a symmetric splitting, repeated over sub-steps where the step is too long for what
// acts: a half kick of every force and torque, a drift of the centre of mass and a free turn
// about the principal axes, and a second half kick with the forces where the drift has taken the
// body. Gravity (with the body's J2) depends on the position alone, so a flight under gravity and
// thrust is velocity Verlet: symplectic, of second order, the orbit's energy swinging by O(dt^2)
// without drifting. The air and the ground's dampers depend on the velocity too: their second
// kick is taken twice, the second time with the velocity the first gave, which keeps the step of
// second order. The free turn is split about the three principal axes (x by half a step, y by
// half, z by a whole, y and x by half again), each an exact rotation: the angular momentum keeps
// its length exactly and the energy of a torque-free turn swings by O(dt^2) at any step, stable
// however long the step.
//
// The ground: each touchdown point, and the vessel's origin as the last guard of its hull, is a
// spring and damper along the ground's normal where it is pressed in, as stiff as sinking
// GROUND_SINK under its share of the weight makes it and damped to DAMPING_RATIO of critical;
// Coulomb friction holds it along the ground up to the static figure times the spring's force and
// lets it slide against the sliding figure beyond that. A touchdown is found within the sub-step
// in which a point meets the ground, with the time and the speed of that moment.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "sim/core/air_loads.h"
#include "sim/core/bodies.h"
#include "sim/core/geodesy.h"
#include "sim/core/physics.h"
#include "sim/core/vecmath.h"

namespace vek2sim {

namespace {

// The dampers take this share of the critical damping of the springs. A damper only pushes (the
// ground does not hold a point down), so a drop bounces back with some 15 to 25 % of its speed
// and the bounce dies away within a few swings.
constexpr double DAMPING_RATIO = 0.6;
// A vessel on its points whose speed over the ground stays below REST_SPEED and whose turn
// below REST_TURN for REST_TIME, while the ground holds its thrust, is at rest: it is landed
// again.
constexpr double REST_SPEED = 0.01;      // m/s
constexpr double REST_TURN = 1e-3;       // rad/s
constexpr double REST_TIME = 1.0;        // s
constexpr double LEVEL_COSINE = 0.9994;  // within 2 degrees of its level stance
// A sub-step is short enough where it takes a quarter of a radian of the fastest swing (the
// springs', the air's) and a quarter of the time in which the air's drag would stop the flow.
constexpr double SWING_PER_SUBSTEP = 0.25;
// On the ground a sub-step takes a tenth of a radian of the springs' swing: a bounce's speed then
// comes within a few per cent of its closed form at any step.
constexpr double GROUND_SWING_SHARE = 0.4;
constexpr int MAX_SUBSTEPS = 4096;
// A coasting vessel's frame is made orthonormal again after this many steps.
constexpr unsigned ORTHONORMAL_STEPS = 64;
// The air is thin enough to leave out where its density is below this, kg/m^3.
constexpr double NO_AIR = 1e-12;

// Gravity at `r` (relative to the body's centre, global axes), m/s^2: the point mass and the
// body's J2 term about its pole (the y axis), R the reference radius of the harmonic:
//   a = -GM r / r^3 - 3/2 J2 GM R^2 / r^5 (x (1 - 5 y^2/r^2), y (3 - 5 y^2/r^2), z (1 - 5
//   y^2/r^2)).
VECTOR3 gravity_at(const Body& body, const VECTOR3& r) {
    const double d2 = dot(r, r);
    if (!(d2 > 0)) return _V(0, 0, 0);
    const double d = std::sqrt(d2), k = -body.gm / (d2 * d);
    if (body.j2 == 0) return scale(r, k);
    const double ref = body.equatorial_radius > 0 ? body.equatorial_radius : body.radius;
    const double j = 1.5 * body.j2 * ref * ref / d2, p = 5 * r.y * r.y / d2;
    const double side = k * (1 + j * (1 - p)), polar = k * (1 + j * (3 - p));
    return _V(r.x * side, r.y * polar, r.z * side);
}

// The strength of the body's pull at `r`, GM / r^2, m/s^2 (for sizing springs and steps; the
// centre itself is taken as a metre out).
double pull(const Body& body, const VECTOR3& r) {
    return body.gm / std::max(dot(r, r), 1.0);
}

// A member of the moving body: its vessel, its frame in the body's principal frame and its
// origin there, relative to the centre of mass.
struct Part {
    Vessel* vessel = nullptr;
    MATRIX3 rot = _M(1, 0, 0, 0, 1, 0, 0, 0, 1);
    VECTOR3 pos{};
    // Each touchdown point's share of the weight as the vessel stands level on them, and the
    // origin's (the whole of it): the springs are sized by them, so that standing level is
    // where they balance.
    double share[4] = {1.0 / 3, 1.0 / 3, 1.0 / 3, 1};
    // How far its gear gives under the weight and reaches below its points: GROUND_SINK, or
    // less where a tall vessel on close points would not stand on springs that soft.
    double sink = GROUND_SINK;
    // Its thrust in the principal frame and the thrust's torque about the centre of mass, which
    // stay the same through the step (worked out where no air adds to them).
    VECTOR3 push{}, turn{};
};

// A point of the body that meets the ground (relative to the centre of mass, principal frame),
// the part it belongs to, its share of the weight, how far its gear reaches below it, and its
// spring (N/m) and damper (N s/m) before the share.
struct ContactPoint {
    VECTOR3 p;
    size_t part;
    double share, reach, spring, damper;
};

// Where a point of the body stands against the ground at one place of the body (its centre and
// frame): how far it is pressed in (m, 0 or less when clear) and, for one pressed in, its arm
// from the centre of mass, the ground's normal under it and the ground's velocity there (global
// axes). It depends on the place alone, not on the velocities.
struct PointPlace {
    double depth;
    VECTOR3 arm, normal, ground;
};

// The rigid body that moves: its parts, mass (as the thrust pushes it through the step),
// principal moments (kg m^2; an axis without one turns at the rate it has) and body.
struct Mover {
    Part* parts = nullptr;
    size_t count = 0;
    const Body* body = nullptr;
    double mass = 0;
    VECTOR3 inertia{};
    VECTOR3 inv_inertia{};  // 1 / inertia, 0 for an axis without a moment
    bool pushed = false;    // it has mass for thrust, air and ground to push
    bool air = false;       // the body has air where it flies
    bool near = false;      // a point may meet the ground within the step
    // A spring that carries the whole weight: N/m, and the damping that goes with it, N s/m.
    double stiffness = 0, damping = 0;
    double reach = 0;  // of the farthest point that meets the ground from the centre, m
    // The points that meet the ground with their springs, worked out once for the step where
    // it may touch (null: worked out wherever they are needed).
    const ContactPoint* points = nullptr;
    size_t points_count = 0;
    // Where each of those points stands at the place the body has drifted to in the sub-step
    // (room for points_count of them): the loads, the friction and the loads again of a
    // sub-step are taken at one place, with only the velocities changed between them.
    PointPlace* places = nullptr;
    // How many of `places` are worked out: 0 where no point can be pressed in.
    size_t places_count = 0;
};

// The state of the moving body: centre of mass and its velocity relative to the body (global
// axes), the principal frame (to global axes) and the angular momentum in it. `w` keeps the
// rate of an axis without a moment.
struct State {
    VECTOR3 x{}, v{};
    MATRIX3 R{};
    VECTOR3 L{}, w{};
};

// The principal moments of the moving body, and their inverses, which the turn multiplies by.
void set_inertia(Mover& m, const VECTOR3& inertia) {
    m.inertia = inertia;
    for (int a = 0; a < 3; ++a)
        m.inv_inertia.data[a] = inertia.data[a] > 0 ? 1 / inertia.data[a] : 0.0;
}

VECTOR3 rate_of(const Mover& m, const State& s) {
    const VECTOR3& I = m.inertia;
    const VECTOR3& k = m.inv_inertia;
    return _V(I.x > 0 ? s.L.x * k.x : s.w.x, I.y > 0 ? s.L.y * k.y : s.w.y,
              I.z > 0 ? s.L.z * k.z : s.w.z);
}

// The state of a vessel alone as the motion takes it up, its angular momentum from its rates.
State state_of(const Vessel& v, const Mover& m) {
    State s;
    s.x = v.rpos;
    s.v = v.rvel;
    s.R = v.rot;
    s.w = v.vrot;
    s.L = _V(m.inertia.x * v.vrot.x, m.inertia.y * v.vrot.y, m.inertia.z * v.vrot.z);
    return s;
}

VECTOR3 column(const MATRIX3& R, int i) {
    return _V(R.data[i], R.data[3 + i], R.data[6 + i]);
}
void set_column(MATRIX3& R, int i, const VECTOR3& c) {
    R.data[i] = c.x;
    R.data[3 + i] = c.y;
    R.data[6 + i] = c.z;
}

// The sine and cosine of a turn: one under an eighth of a radian (a frame's step turns far
// less) by their Taylor series to the 13th and 14th power, whose first term left out is below
// 1e-27 there, rounding apart; a sine and cosine of the library cost several times more.
inline void sine_cosine(double angle, double& si, double& co) {
    // The coefficients 1/n!, with their signs.
    constexpr double S3 = -1.0 / 6, S5 = 1.0 / 120, S7 = -1.0 / 5040, S9 = 1.0 / 362880,
                     S11 = -1.0 / 39916800, S13 = 1.0 / 6227020800;
    constexpr double C2 = -1.0 / 2, C4 = 1.0 / 24, C6 = -1.0 / 720, C8 = 1.0 / 40320,
                     C10 = -1.0 / 3628800, C12 = 1.0 / 479001600, C14 = -1.0 / 87178291200;
    const double a = std::fabs(angle), a2 = angle * angle;
    if (a < 1e-2) {
        // Under a hundredth of a radian the terms from the 9th and 10th power on are below 1e-23.
        si = angle + angle * a2 * (S3 + a2 * (S5 + a2 * S7));
        co = 1 + a2 * (C2 + a2 * (C4 + a2 * (C6 + a2 * C8)));
    } else if (a < 0.125) {
        si = angle + angle * a2 * (S3 + a2 * (S5 + a2 * (S7 + a2 * (S9 + a2 * (S11 + a2 * S13)))));
        co = 1 + a2 * (C2 + a2 * (C4 + a2 * (C6 + a2 * (C8 + a2 * (C10 + a2 * (C12 + a2 * C14))))));
    } else {
        co = std::cos(angle);
        si = std::sin(angle);
    }
}

// The free turn about principal axis A by `angle`: the frame turns about it (its columns B and
// C, the next two axes in turn, turn into each other), and the angular momentum, fixed in space,
// turns the other way in the frame.
template <int A>
[[gnu::always_inline]] inline void turn_about(double angle, State& s) {
    if (angle == 0) return;
    constexpr int B = (A + 1) % 3, C = (A + 2) % 3;
    double si, co;
    sine_cosine(angle, si, co);
    double* r = s.R.data;
    for (int row = 0; row < 9; row += 3) {
        const double rb = r[row + B], rc = r[row + C];
        r[row + B] = rb * co + rc * si;
        r[row + C] = rb * -si + rc * co;
    }
    double* l = s.L.data;
    const double lb = l[B], lc = l[C];
    l[B] = co * lb + si * lc;
    l[C] = -si * lb + co * lc;
}

// The rate about principal axis A: its angular momentum over its moment, or the rate it keeps
// where it has none.
template <int A>
double axis_rate(const Mover& m, const State& s) {
    return m.inertia.data[A] > 0 ? s.L.data[A] * m.inv_inertia.data[A] : s.w.data[A];
}

void free_turn(const Mover& m, double h, State& s) {
    if (s.L.x == 0 && s.L.y == 0 && s.L.z == 0 && s.w.x == 0 && s.w.y == 0 && s.w.z == 0) return;
    // x by half a step, y by half, z by a whole, y and x by half again. Halving a normal number
    // is exact, so a rate times h / 2 is the rate times h, halved, to the bit: one
    // multiplication less on the chain from one turn to the next.
    const double half = h * 0.5;
    turn_about<0>(axis_rate<0>(m, s) * half, s);
    turn_about<1>(axis_rate<1>(m, s) * half, s);
    turn_about<2>(axis_rate<2>(m, s) * h, s);
    turn_about<1>(axis_rate<1>(m, s) * half, s);
    turn_about<0>(axis_rate<0>(m, s) * half, s);
}

// What acts on the body at one state, besides gravity: force (global axes) and torque
// (principal frame, about the centre of mass); whether any point is pressed into the ground.
struct Loads {
    VECTOR3 force{}, torque{};
    bool contact = false;
};

// A point of the body (relative to the centre of mass, principal frame) against the ground:
// how far it is pressed in (m, 0 or less when clear), the ground's normal (global axes) and the
// point's velocity over the ground (global axes).
struct PointContact {
    double depth = 0;
    VECTOR3 normal{}, velocity{};
};

// `pressed_only`: for a point that is not pressed in, its depth alone.
PointPlace place_of(const Mover& m, const State& s, const VECTOR3& p, double reach,
                    bool pressed_only) {
    PointPlace c{};
    c.arm = mul(s.R, p);
    const VECTOR3 at = add(s.x, c.arm);
    const Body& body = *m.body;
    if (body.equatorial_radius > 0 && body.flattening > 0) {
        const Geodetic g = geodetic(body, to_body_axes(body, at));
        c.depth = reach - g.height;
        if (pressed_only && !(c.depth > 0)) return c;
        c.normal = to_global_axes(body, horizon(g.lon, g.lat).up);
    } else {
        const double r = length(at);
        c.depth = reach + body.radius - r;
        if (pressed_only && !(c.depth > 0)) return c;
        c.normal = r > 0 ? scale(at, 1 / r) : _V(0, 1, 0);
    }
    c.ground = ground_velocity(body, at);
    return c;
}

// The velocity over the ground of the point placed at `c`.
VECTOR3 velocity_over_ground(const State& s, const VECTOR3& w_global, const PointPlace& c) {
    return sub(add(s.v, cross(w_global, c.arm)), c.ground);
}

PointContact against_ground(const Mover& m, const State& s, const VECTOR3& w_global,
                            const VECTOR3& p, double reach, bool pressed_only = false) {
    const PointPlace at = place_of(m, s, p, reach, pressed_only);
    PointContact c;
    c.depth = at.depth;
    if (pressed_only && !(at.depth > 0)) return c;
    c.normal = at.normal;
    c.velocity = velocity_over_ground(s, w_global, at);
    return c;
}

// Rounding of the heights is far below this, m: points that all stand further than this beyond
// their gear's reach from the highest ground are clear of it.
constexpr double CLEAR_MARGIN = 1e-3;

// Where the mover's points stand at the body's place `s` now, into m.places; none where all are
// clear of the ground. A point at p (principal frame) is at least r + p.u from the body's centre,
// r the centre of mass's distance from it and u the way out from it in the principal frame, and
// the whole surface lies within the larger of the body's radii.
void place_points(Mover& m, const State& s) {
    m.places_count = 0;
    if (!m.near || !m.points) return;
    const double r = length(s.x);
    if (r > 0) {
        const VECTOR3 out = mul(transpose(s.R), scale(s.x, 1 / r));
        double lowest = INFINITY;
        for (size_t i = 0; i < m.points_count; ++i)
            lowest = std::min(lowest, dot(m.points[i].p, out) - m.points[i].reach);
        const double top = std::max(m.body->radius, m.body->equatorial_radius);
        if (r + lowest > top + CLEAR_MARGIN) return;
    }
    for (size_t i = 0; i < m.points_count; ++i)
        m.places[i] = place_of(m, s, m.points[i].p, m.points[i].reach, true);
    m.places_count = m.points_count;
}

// The points that meet the ground: each member's three touchdown points, whose gear reaches
// GROUND_SINK below them, and its origin; with its share of the weight and that reach.
template <class Visit>
void each_point(const Mover& m, Visit visit) {
    if (m.points) {
        for (size_t i = 0; i < m.points_count; ++i) {
            const ContactPoint& c = m.points[i];
            visit(c.p, c.part, c.share, c.reach);
        }
        return;
    }
    for (size_t i = 0; i < m.count; ++i) {
        const Part& part = m.parts[i];
        for (int j = 0; j < 3; ++j)
            visit(add(part.pos, mul(part.rot, part.vessel->def.touchdown[j])), i, part.share[j],
                  part.sink);
        visit(part.pos, i, part.share[3], 0.0);
    }
}

// How much stiffer than one that gives GROUND_SINK is the spring of a point whose gear reaches
// `reach` below it (the origin, reach 0, has the plain one).
double stiffer(double reach) {
    return reach > 0 ? GROUND_SINK / reach : 1.0;
}

// Each point that meets the ground, with its spring and damper.
template <class Visit>
void each_spring(const Mover& m, Visit visit) {
    each_point(m, [&](const VECTOR3& p, size_t part, double share, double reach) {
        visit(ContactPoint{p, part, share, reach, stiffer(reach) * m.stiffness,
                           std::sqrt(stiffer(reach)) * m.damping});
    });
}

// How a vessel standing level on its three touchdown points shares its weight among them: the
// forces N that hold it, sum N = 1 and sum N x = sum N z = 0 about its origin, in the frame its
// stance levels. A point cannot pull: where the origin stands outside the points (the vessel
// would tip) each keeps a tenth; points in a line share alike.
void weight_shares(const Vessel& v, double* share) {
    const MATRIX3 T = stance(v);
    VECTOR3 p[3];
    for (int j = 0; j < 3; ++j) p[j] = mul(T, v.def.touchdown[j]);
    const double det =
        (p[1].x - p[0].x) * (p[2].z - p[0].z) - (p[2].x - p[0].x) * (p[1].z - p[0].z);
    double n[3] = {1.0 / 3, 1.0 / 3, 1.0 / 3};
    if (std::fabs(det) > 1e-9) {
        // Barycentric coordinates of the origin's foot in the triangle of the points.
        n[1] = ((0 - p[0].x) * (p[2].z - p[0].z) - (p[2].x - p[0].x) * (0 - p[0].z)) / det;
        n[2] = ((p[1].x - p[0].x) * (0 - p[0].z) - (0 - p[0].x) * (p[1].z - p[0].z)) / det;
        n[0] = 1 - n[1] - n[2];
    }
    double sum = 0;
    for (double& x : n) sum += x = std::max(x, 0.1);
    for (int j = 0; j < 3; ++j) share[j] = n[j] / sum;
    share[3] = 1;
}

// How far the gear of `v` gives under its weight: GROUND_SINK, or less where that would not hold
// it up. Leaning by a small angle a, the weight turns it further by m g h a (h the origin's
// height over its points) and the springs turn it back by (m g / sink) M a, M the smallest second
// moment of the shares about the origin's foot (sum s x^2 about the narrowest way): standing
// wants M / sink > h, and the gear gives at most M / (1.5 h), a margin of half as much again.
// A person on feet 0.15 m apart 0.9 m under her centre gets 8 mm; a VEK2 keeps its 5 cm.
double gear_sink(const Vessel& v, const double* share) {
    const MATRIX3 T = stance(v);
    double xx = 0, zz = 0, xz = 0;
    for (int j = 0; j < 3; ++j) {
        const VECTOR3 p = mul(T, v.def.touchdown[j]);
        xx += share[j] * p.x * p.x;
        zz += share[j] * p.z * p.z;
        xz += share[j] * p.x * p.z;
    }
    const double mean = (xx + zz) / 2, half = std::sqrt((xx - zz) * (xx - zz) / 4 + xz * xz);
    const double narrowest = mean - half, height = touchdown_height(v);
    if (!(height > 0) || !(narrowest > 0)) return GROUND_SINK;
    return std::clamp(narrowest / (1.5 * height), 1e-3, GROUND_SINK);
}

// The loads at `s`, whose points stand where m.places says (place_points at the same centre and
// frame).
Loads loads_at(const Mover& m, const State& s) {
    Loads out;
    // The turn is wanted for the air and the points pressed in alone.
    VECTOR3 w_global{};
    if (m.air || m.places_count > 0) w_global = mul(s.R, rate_of(m, s));
    for (size_t i = 0; i < m.count; ++i) {
        const Part& part = m.parts[i];
        if (!m.air) {
            out.force = add(out.force, mul(s.R, part.push));
            out.torque = add(out.torque, part.turn);
            continue;
        }
        const Vessel& v = *part.vessel;
        VECTOR3 f = v.force, t = v.torque;  // the member's frame, about its origin
        const MATRIX3 to_global = mul(s.R, part.rot);
        const VECTOR3 arm = mul(s.R, part.pos);
        const VECTOR3 at = add(s.x, arm);
        const Body& body = *m.body;
        const AirState air = air_at(body, height_above_surface(body, to_body_axes(body, at)));
        if (air.density > NO_AIR) {
            const VECTOR3 flow = sub(add(s.v, cross(w_global, arm)), ground_velocity(body, at));
            add_air_forces(v, mul(transpose(to_global), flow), air, f, t);
            const VECTOR3 turn = mul(transpose(to_global), sub(w_global, spin_vector(body)));
            t = add(t, rotational_drag(v, turn, air.density));
        }
        const VECTOR3 fp = mul(part.rot, f);
        out.force = add(out.force, mul(s.R, fp));
        out.torque = add(out.torque, add(mul(part.rot, t), cross(part.pos, fp)));
    }
    for (size_t i = 0; i < m.places_count; ++i) {
        const PointPlace& c = m.places[i];
        if (!(c.depth > 0)) continue;
        out.contact = true;
        const ContactPoint& q = m.points[i];
        const VECTOR3 velocity = velocity_over_ground(s, w_global, c);
        const double n = q.share * (q.spring * c.depth - q.damper * dot(velocity, c.normal));
        if (!(n > 0)) continue;
        const VECTOR3 f = scale(c.normal, n);
        out.force = add(out.force, f);
        out.torque = add(out.torque, cross(q.p, mul(transpose(s.R), f)));
    }
    return out;
}

// Friction over a sub-step of `h` seconds at the points pressed into the ground: each point's
// share of the body's mass (by its spring's force) is held still along the ground while that
// takes no more than the static figure times the spring's force; beyond it the point slides
// against the sliding figure. The impulse is taken at once, so it never reverses the slide. The
// points stand where m.places says.
void apply_friction(const Mover& m, State& s, double h) {
    const VECTOR3 w_global = mul(s.R, rate_of(m, s));
    struct Press {
        VECTOR3 p, normal, slip;
        double n;
        const Part* part;
    };
    Press presses[64];
    size_t count = 0;
    double total = 0;
    for (size_t i = 0; i < m.places_count && count < 64; ++i) {
        const PointPlace& c = m.places[i];
        if (!(c.depth > 0)) continue;
        const ContactPoint& q = m.points[i];
        const VECTOR3 velocity = velocity_over_ground(s, w_global, c);
        const double vn = dot(velocity, c.normal);
        const double n = q.share * (q.spring * c.depth - q.damper * vn);
        if (!(n > 0)) continue;
        const VECTOR3 slip = sub(velocity, scale(c.normal, vn));
        presses[count++] = {q.p, c.normal, slip, n, &m.parts[q.part]};
        total += n;
    }
    for (size_t i = 0; i < count; ++i) {
        const Press& q = presses[i];
        const double speed = length(q.slip);
        if (!(speed > 0)) continue;
        const VECTOR3 along = scale(q.slip, 1 / speed);
        // The figures along the member's forward axis and across it, blended by the slide's way.
        const VesselDefinition& d = q.part->vessel->def;
        const VECTOR3 forward = mul(s.R, mul(q.part->rot, _V(0, 0, 1)));
        const double c = dot(along, forward), c2 = std::min(1.0, c * c);
        const double sliding = d.friction[0] * c2 + d.friction[1] * (1 - c2);
        const double holding = std::max(d.static_friction[0], d.friction[0]) * c2 +
                               std::max(d.static_friction[1], d.friction[1]) * (1 - c2);
        // The point's share of the mass that an impulse along the ground moves: the body's mass
        // and its turn about the centre, 1 / (1/m + |I^-1/2 (p x u)|^2), times its share of the
        // springs' force.
        const VECTOR3 u = mul(transpose(s.R), along);
        const VECTOR3 pu = cross(q.p, u);
        double reach = 1 / m.mass;
        if (m.inertia.x > 0) reach += pu.x * pu.x / m.inertia.x;
        if (m.inertia.y > 0) reach += pu.y * pu.y / m.inertia.y;
        if (m.inertia.z > 0) reach += pu.z * pu.z / m.inertia.z;
        const double share = q.n / total / reach;
        const double stop = share * speed;
        const double impulse = stop <= holding * q.n * h ? stop : sliding * q.n * h;
        if (!(impulse > 0)) continue;
        s.v = sub(s.v, scale(along, impulse / m.mass));
        s.L = sub(s.L, scale(pu, impulse));
    }
}

// The lowest a point of the body can be above the ground at the start of a step: the height
// of the centre of mass less the farthest point's reach.
double reach_of(const Mover& m) {
    double reach = 0;
    each_point(
        m, [&](const VECTOR3& p, size_t, double, double) { reach = std::max(reach, dot(p, p)); });
    return std::sqrt(reach);
}

// Whether a body on `body` whose farthest point lies `reach` from its centre of mass, at `s` and
// pushed by `thrust` (m/s^2) besides gravity, may meet the ground within `dt`.
bool may_touch(const Body& body, const State& s, double reach, double thrust, double dt) {
    const double height = length(s.x) - std::max(body.radius, body.equatorial_radius);
    const double g = pull(body, s.x);
    const double speed = length(sub(s.v, ground_velocity(body, s.x)));
    const double accel = g + thrust;
    return height - reach < speed * dt + accel * dt * dt + 1.0 + GROUND_SINK;
}

bool may_touch(const Mover& m, const State& s, double dt) {
    double push = 0;
    for (size_t i = 0; i < m.count; ++i) push += length(m.parts[i].vessel->force);
    return may_touch(*m.body, s, m.reach, m.pushed ? push / m.mass : 0, dt);
}

// How many sub-steps the step needs: enough for the springs' fastest swing where the body may
// meet the ground, and for the air's drag and turning where it flies through air.
int substeps(const Mover& m, const State& s, double dt) {
    double rate = 0;
    if (m.near && m.pushed) {
        // The springs: together k = m g / GROUND_SINK, so the body bobs at
        // sqrt(g / GROUND_SINK); a point at distance d from the centre rocks it faster, by
        // sqrt(1 + d^2 / rho^2), rho^2 the smallest moment per unit mass.
        const double g = pull(*m.body, s.x);
        double reach2 = 0;
        each_point(m, [&](const VECTOR3& p, size_t, double, double) {
            reach2 = std::max(reach2, dot(p, p));
        });
        double rho2 = 0;
        for (double I : {m.inertia.x, m.inertia.y, m.inertia.z})
            if (I > 0) rho2 = rho2 > 0 ? std::min(rho2, I / m.mass) : I / m.mass;
        const double rock = rho2 > 0 ? 1 + reach2 / rho2 : 1;
        double sink = GROUND_SINK;
        for (size_t i = 0; i < m.count; ++i) sink = std::min(sink, m.parts[i].sink);
        rate = std::max(rate, std::sqrt(g / sink * rock) / GROUND_SWING_SHARE);
    }
    if (m.air && m.pushed) {
        // Drag that grows with the square of the flow u stops it at the rate rho cw A |u| / m,
        // and a torque of the air of q A d (d the reach of the surfaces) swings the body at about
        // sqrt(q A d / I). The flow taken is the fastest the step can bring: what it is now and
        // what gravity and thrust add over the step, so that a fall from rest is followed into
        // the air from its first step.
        const Body& body = *m.body;
        const double rho = air_density(body, height_above_surface(body, to_body_axes(body, s.x)));
        if (rho > NO_AIR) {
            double push = 0, area = 0, lever = 0, spin_drag = 0;
            for (size_t i = 0; i < m.count; ++i) {
                const Vessel& v = *m.parts[i].vessel;
                const VesselDefinition& d = v.def;
                push += length(v.force);
                double a = std::max({d.cw[0] * d.cross_sections.z, d.cw[1] * d.cross_sections.z,
                                     d.cw[2] * d.cross_sections.x, d.cw[3] * d.cross_sections.y});
                for (const Airfoil& f : d.airfoils) a += f.area;
                for (const ControlSurface& c : d.control_surfaces) a += c.area * c.dcl;
                area += a;
                lever += a * (d.size + length(m.parts[i].pos));
                const double s5 = d.size * d.size * d.size * d.size * d.size;
                spin_drag += rho * s5 * std::max({d.rot_drag.x, d.rot_drag.y, d.rot_drag.z});
            }
            const double g = pull(body, s.x);
            const double speed =
                length(sub(s.v, ground_velocity(body, s.x))) + (g + push / m.mass) * dt;
            rate = std::max(rate, rho * area * speed / m.mass);
            double smallest = 0;
            for (double I : {m.inertia.x, m.inertia.y, m.inertia.z})
                if (I > 0) smallest = smallest > 0 ? std::min(smallest, I) : I;
            if (smallest > 0) {
                rate = std::max(rate, std::sqrt(0.5 * rho * speed * speed * lever / smallest));
                rate = std::max(rate, spin_drag * length(rate_of(m, s)) / smallest);
            }
        }
    }
    const double n = std::ceil(rate * dt / SWING_PER_SUBSTEP);
    return n > 1 ? static_cast<int>(std::min<double>(n, MAX_SUBSTEPS)) : 1;
}

// When within a sub-step of `h` seconds a point that starts `height` metres above the ground
// moving at `speed` along its normal (up positive) under the acceleration `accel` along it meets
// the ground: the first root of height + speed t + accel t^2 / 2 within [0, h], or h.
double meeting_time(double height, double speed, double accel, double h) {
    if (!(height > 0)) return 0;
    if (std::fabs(accel) < 1e-12) return speed < 0 ? std::min(h, -height / speed) : h;
    const double disc = speed * speed - 2 * accel * height;
    if (disc < 0) return h;
    const double root = std::sqrt(disc);
    // The smaller positive root, taken in the form that keeps its digits.
    double t1 = (-speed - root) / accel, t2 = (-speed + root) / accel;
    if (t1 > t2) std::swap(t1, t2);
    const double t = t1 >= 0 ? t1 : t2;
    return t >= 0 ? std::min(t, h) : h;
}

// The touchdown of the point of the body that meets the ground first within the sub-step from
// state `s` (before) with the forces `loads` and gravity: the time into the sub-step and the
// speed along the normal at that moment.
ContactEvent first_touch(const Mover& m, const State& s, const Loads& loads, double h) {
    ContactEvent e;
    e.kind = ContactEvent::TOUCHDOWN;
    e.at = h;
    const VECTOR3 w_global = mul(s.R, rate_of(m, s));
    const VECTOR3 accel = add(gravity_at(*m.body, s.x), scale(loads.force, 1 / m.mass));
    bool found = false;
    each_point(m, [&](const VECTOR3& p, size_t part, double, double reach) {
        const PointContact c = against_ground(m, s, w_global, p, reach);
        const double vn = dot(c.velocity, c.normal), an = dot(accel, c.normal);
        if (vn >= 0 && an >= 0) return;
        const double t = meeting_time(-c.depth, vn, an, h);
        if (found && !(t < e.at)) return;
        // A point that does not meet the ground in the sub-step by its own motion still gives
        // the speed it has at its end, where the turn of the body brought it down.
        found = true;
        e.at = t;
        e.speed = -(vn + an * t);
        e.vessel = m.parts[part].vessel;
    });
    // A point that starts pressed in at rest meets the ground at -0 m/s: the log says 0.00.
    if (e.speed <= 0) e.speed = 0;
    return e;
}

// The mass that a thrust pushes in a step that burns `burnt` kg at a steady flow and ends at
// mass `m`: the rocket equation gives dv = F dt / burnt x ln((m + burnt) / m), the push of F
// on the logarithmic mean of the two masses; `m` when nothing burns.
double pushed_mass(double m, double burnt) {
    if (!(burnt > 0) || !(m > 0)) return m;
    const double x = burnt / m;
    // A step's burn is a small part of the mass: burnt / ln(1 + x) = m / (1 - x/2 + x^2/3 -
    // x^3/4 + x^4/5 - ...), whose first term left out, x^5/6, is below 1e-16 for x under 1e-3.
    if (x < 1e-3) return m / (1 - x * (0.5 - x * (1.0 / 3 - x * (0.25 - x * 0.2))));
    return burnt / std::log1p(x);
}

bool thrusting(const Mover& m) {
    for (size_t i = 0; i < m.count; ++i) {
        const Vessel& v = *m.parts[i].vessel;
        if (dot(v.force, v.force) > 0 || dot(v.torque, v.torque) > 0) return true;
    }
    return false;
}

// One sub-step of `h` seconds from `s`, whose loads are `loads` (left as they are at its end):
// the half kick, the drift and free turn, the second half kick (twice where the loads depend on
// the velocity), then the friction of the points on the ground.
void sub_step(Mover& m, State& s, Loads& loads, double h, bool velocity_loads) {
    const VECTOR3 g0 = gravity_at(*m.body, s.x);
    const double im = m.pushed ? 1 / m.mass : 0;
    s.v = add(s.v, scale(add(g0, scale(loads.force, im)), h / 2));
    if (m.pushed) s.L = add(s.L, scale(loads.torque, h / 2));
    s.x = add(s.x, scale(s.v, h));
    free_turn(m, h, s);
    const VECTOR3 g1 = gravity_at(*m.body, s.x);
    if (!m.pushed) {
        s.v = add(s.v, scale(g1, h / 2));
        return;
    }
    const State half = s;
    place_points(m, s);
    loads = loads_at(m, s);
    s.v = add(half.v, scale(add(g1, scale(loads.force, im)), h / 2));
    s.L = add(half.L, scale(loads.torque, h / 2));
    // Only the air and the dampers of points pressed in make the loads depend on the velocity:
    // without them, taken again, they would come out the same to the bit.
    if (velocity_loads && (m.air || loads.contact)) {
        loads = loads_at(m, s);
        s.v = add(half.v, scale(add(g1, scale(loads.force, im)), h / 2));
        s.L = add(half.L, scale(loads.torque, h / 2));
    }
    if (m.near && loads.contact) {
        apply_friction(m, s, h);
        loads = loads_at(m, s);
    }
}

// Gravity at `x` for the vessel `v` on `body`: the figure the vessel kept from its last step
// where it was worked out for this very point, which is where the last step ended.
VECTOR3 kept_gravity(Vessel& v, const Body& body, const VECTOR3& x) {
    KeptGravity& k = v.kept_gravity;
    if (k.body != &body || k.at.x != x.x || k.at.y != x.y || k.at.z != x.z) {
        k.body = &body;
        k.at = x;
        k.g = gravity_at(body, x);
    }
    return k.g;
}

// The step of a vessel alone that flies through no air, out of reach of the ground: the
// sub-step's half kick, drift and free turn and second half kick, once over the whole step, with
// the same sums, thrust its only load. Gravity at the step's end is kept for the next one.
void coast(Vessel& v, const Mover& m, State& s, double dt) {
    const Body& body = *m.body;
    const VECTOR3 g0 = kept_gravity(v, body, s.x);
    if (!m.pushed) {
        s.v = add(s.v, scale(g0, dt / 2));
        s.x = add(s.x, scale(s.v, dt));
        free_turn(m, dt, s);
        s.v = add(s.v, scale(kept_gravity(v, body, s.x), dt / 2));
    } else {
        const double im = 1 / m.mass;
        const VECTOR3 f = v.force, t = v.torque;
        s.v = add(s.v, scale(add(g0, scale(mul(s.R, f), im)), dt / 2));
        s.L = add(s.L, scale(t, dt / 2));
        s.x = add(s.x, scale(s.v, dt));
        free_turn(m, dt, s);
        const VECTOR3 g1 = kept_gravity(v, body, s.x);
        s.v = add(s.v, scale(add(g1, scale(mul(s.R, f), im)), dt / 2));
        s.L = add(s.L, scale(t, dt / 2));
    }
    // Each turn is a rotation to the last bit, so the frame's rounding grows by some 1e-16 a
    // step at most: made orthonormal again every ORTHONORMAL_STEPS, it stays within 1e-14.
    if (++v.turns_unchecked >= ORTHONORMAL_STEPS) {
        s.R = orthonormal(s.R);
        v.turns_unchecked = 0;
    }
}

// Moves the body by `dt` from `s`, reporting its touchdowns and lift-offs; `contact` says
// whether it starts on the ground and is left as it ends.
void move(Mover& m, State& s, double dt, bool& contact, MotionReport& report) {
    m.near = m.pushed && may_touch(m, s, dt);
    if (!m.near && !m.air && m.count == 1) {
        coast(*m.parts[0].vessel, m, s, dt);
        contact = false;
        return;
    }
    if (m.near) {
        const double g = pull(*m.body, s.x);
        m.stiffness = m.mass * g / GROUND_SINK;
        m.damping = 2 * DAMPING_RATIO * std::sqrt(m.stiffness * m.mass);
        for (size_t i = 0; i < m.count; ++i) {
            Part& part = m.parts[i];
            weight_shares(*part.vessel, part.share);
            part.sink = gear_sink(*part.vessel, part.share);
        }
    }
    // The points and their springs, once for the step, and room for where they stand (on the
    // stack for a set of up to 16 members).
    ContactPoint few_points[64];
    PointPlace few_places[64];
    std::vector<ContactPoint> many_points;
    std::vector<PointPlace> many_places;
    if (m.near) {
        ContactPoint* table = few_points;
        m.places = few_places;
        if (m.count * 4 > std::size(few_points)) {
            many_points.resize(m.count * 4);
            many_places.resize(m.count * 4);
            table = many_points.data();
            m.places = many_places.data();
        }
        size_t n = 0;
        each_spring(m, [&](const ContactPoint& q) { table[n++] = q; });
        m.points = table;
        m.points_count = n;
    }
    if (!m.air) {
        for (size_t i = 0; i < m.count; ++i) {
            Part& part = m.parts[i];
            part.push = mul(part.rot, part.vessel->force);
            part.turn = add(mul(part.rot, part.vessel->torque), cross(part.pos, part.push));
        }
    }
    struct Forget {
        Mover& m;
        ~Forget() {
            m.points = nullptr;
            m.places = nullptr;
            m.places_count = 0;
        }
    } forget{m};
    place_points(m, s);
    Loads loads = loads_at(m, s);
    // Where the vessel stands now says whether it touches: one put somewhere else since the last
    // step (placed, docked, loaded) has not lifted off from where it was.
    contact = contact && m.near && loads.contact;
    const int n = substeps(m, s, dt);
    const double h = dt / n;
    const bool velocity_loads = m.air || m.near;
    for (int k = 0; k < n; ++k) {
        const State before = s;
        const Loads loads_before = loads;
        sub_step(m, s, loads, h, velocity_loads);
        bool now = m.near && loads.contact;
        if (now && !contact) {
            ContactEvent e = first_touch(m, before, loads_before, h);
            // The sub-step is taken again in two, split at the moment of contact: up to it no
            // spring acts, and from it on the springs and dampers act whole, so that the landing
            // and its bounce do not depend on where the sub-step happened to end.
            if (e.at > 0 && e.at < h) {
                s = before;
                loads = loads_before;
                sub_step(m, s, loads, e.at, velocity_loads);
                sub_step(m, s, loads, h - e.at, velocity_loads);
                now = true;
            }
            e.at += k * h;
            if (!e.vessel) e.vessel = m.parts[0].vessel;
            report.add(e);
        } else if (contact && !now) {
            ContactEvent e;
            e.kind = ContactEvent::LIFTOFF;
            e.vessel = m.parts[0].vessel;
            e.at = (k + 1) * h;
            report.add(e);
        }
        contact = now;
    }
    s.R = orthonormal(s.R);
}

// The 3 x 3 symmetric matrix `a` as E diag(d) E^T, E a rotation whose columns are its principal
// axes (Jacobi's method: plane rotations until the off-diagonal part is rounding).
void principal_axes(const MATRIX3& a, MATRIX3& E, VECTOR3& d) {
    double m[3][3], e[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = a.data[i * 3 + j];
    for (int sweep = 0; sweep < 50; ++sweep) {
        const double off = m[0][1] * m[0][1] + m[0][2] * m[0][2] + m[1][2] * m[1][2];
        const double diag = m[0][0] * m[0][0] + m[1][1] * m[1][1] + m[2][2] * m[2][2];
        if (!(off > 1e-30 * diag)) break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                if (m[p][q] == 0) continue;
                const double theta = (m[q][q] - m[p][p]) / (2 * m[p][q]);
                const double t =
                    (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                for (int k = 0; k < 3; ++k) {
                    const double mkp = m[k][p], mkq = m[k][q];
                    m[k][p] = c * mkp - s * mkq;
                    m[k][q] = s * mkp + c * mkq;
                }
                for (int k = 0; k < 3; ++k) {
                    const double mpk = m[p][k], mqk = m[q][k];
                    m[p][k] = c * mpk - s * mqk;
                    m[q][k] = s * mpk + c * mqk;
                }
                for (int k = 0; k < 3; ++k) {
                    const double ekp = e[k][p], ekq = e[k][q];
                    e[k][p] = c * ekp - s * ekq;
                    e[k][q] = s * ekp + c * ekq;
                }
            }
    }
    E = _M(e[0][0], e[0][1], e[0][2], e[1][0], e[1][1], e[1][2], e[2][0], e[2][1], e[2][2]);
    // A proper rotation: a frame turned inside out has one axis reversed.
    const double det = dot(column(E, 0), cross(column(E, 1), column(E, 2)));
    if (det < 0) set_column(E, 2, scale(column(E, 2), -1));
    d = _V(std::max(m[0][0], 0.0), std::max(m[1][1], 0.0), std::max(m[2][2], 0.0));
}

// The level stance of `v` at where it stands in flight now: whether its touchdown points lie
// level with the ground under it (within two degrees), so that landing it again moves nothing
// one can see.
bool stands_level(const Vessel& v) {
    const Body& body = *v.body;
    const Geodetic g = geodetic(body, to_body_axes(body, v.rpos));
    const VECTOR3 up = to_global_axes(body, horizon(g.lon, g.lat).up);
    // The vessel's up, once its stance has levelled the points: R stance^T (0, 1, 0).
    const MATRIX3 level = mul(v.rot, transpose(stance(v)));
    return dot(_V(level.m12, level.m22, level.m32), up) > LEVEL_COSINE;
}

// The vessel, at rest on its points, lands where it stands, keeping its heading.
void land(Vessel& v) {
    const Body& body = *v.body;
    const Geodetic g = geodetic(body, to_body_axes(body, v.rpos));
    v.status = LANDED;
    v.longitude = g.lon;
    v.latitude = g.lat;
    set_rotation(v, v.rot);
    v.rvel = v.vrot = _V(0, 0, 0);
    v.contact = true;
    v.rest_time = 0;
    keep_frame(v);
}

// The landed vessel stands up from the ground into the motion: where it stood as the step of
// `dt` began (its body has turned to the step's end already), moving and turning with the
// ground, its points pressed in as they were.
void unland(Vessel& v, double dt) {
    const Body& body = *v.body;
    const MATRIX3 back = rotation(0, 1, 0, spin_rate(body) * dt);  // the turn of -w dt about y
    const VECTOR3 pos = mul(back, relative_position(v)), vel = ground_velocity(body, pos),
                  w = angular_velocity(v);
    const MATRIX3 R = mul(back, global_rotation(v));
    v.status = FLYING;
    v.rpos = pos;
    v.rvel = vel;
    v.vrot = w;
    v.rot = R;
    v.contact = true;
    v.rest_time = 0;
}

// Whether the body lay still on the ground through this step.
bool at_rest(const Mover& m, const State& s) {
    const VECTOR3 over_ground = sub(s.v, ground_velocity(*m.body, s.x));
    const VECTOR3 turn = sub(mul(s.R, rate_of(m, s)), spin_vector(*m.body));
    return length(over_ground) < REST_SPEED && length(turn) < REST_TURN;
}

// Whether the ground holds the vessel `stand`, on its three touchdown points as it stands now,
// with the body of `mass` whose centre of mass is at `com` (relative to the body, global axes)
// against the thrust `force` and `torque` (global axes, about the centre of mass): the thrust up
// stays below the weight, the thrust along the ground within static friction, and the points can
// share what is left of the weight with none of them pulling (the body does not tip over an edge
// of its points), nor the turn about the vertical beat the friction at the nearest point.
bool ground_holds(const Vessel& stand, const VECTOR3& com, double mass, const VECTOR3& force,
                  const VECTOR3& torque) {
    const Body& body = *stand.body;
    const VECTOR3 pos = relative_position(stand);
    const MATRIX3 R = global_rotation(stand);
    const Geodetic g = geodetic(body, to_body_axes(body, pos));
    const VECTOR3 n = to_global_axes(body, horizon(g.lon, g.lat).up);
    const double up = dot(force, n);
    const double normal = mass * length(gravity_at(body, com)) - up;
    if (!(normal > 0)) return false;
    const VECTOR3 along = sub(force, scale(n, up));
    const VesselDefinition& d = stand.def;
    const double mu = std::min(std::max(d.static_friction[0], d.friction[0]),
                               std::max(d.static_friction[1], d.friction[1]));
    // Rounding of a push straight up leaves a trace along the ground that no friction need hold.
    const double trace = 1e-9 * length(force);
    if (length(along) > mu * normal + trace) return false;
    VECTOR3 h[3], mean{};
    for (int j = 0; j < 3; ++j) {
        const VECTOR3 p = sub(add(pos, mul(R, d.touchdown[j])), com);
        h[j] = sub(p, scale(n, dot(p, n)));
        mean = add(mean, scale(p, 1.0 / 3));
    }
    // The friction that holds the push along the ground acts at the points, below the centre.
    const VECTOR3 T = add(torque, cross(mean, scale(along, -1)));
    // In the ground's plane, (e1, e2, n) a frame: the points' forces N balance the torque,
    // sum N b = -T.e1 and sum N a = T.e2 for the points at (a, b), and sum N = normal.
    VECTOR3 e1 = sub(h[1], h[0]);
    if (!(length(e1) > 0)) return false;
    e1 = scale(e1, 1 / length(e1));
    const VECTOR3 e2 = cross(n, e1);
    double a[3], b[3], reach = INFINITY;
    for (int j = 0; j < 3; ++j) {
        a[j] = dot(h[j], e1);
        b[j] = dot(h[j], e2);
        reach = std::min(reach, length(h[j]));
    }
    const double det = (a[1] - a[0]) * (b[2] - b[0]) - (a[2] - a[0]) * (b[1] - b[0]);
    if (!(std::fabs(det) > 1e-12)) return false;
    // The forces as the weight's share at the point (A, B) of the plane, its barycentric
    // coordinates: A = T.e2 / normal, B = -T.e1 / normal.
    const double A = dot(T, e2) / normal, B = -dot(T, e1) / normal;
    const double n1 = ((A - a[0]) * (b[2] - b[0]) - (a[2] - a[0]) * (B - b[0])) / det;
    const double n2 = ((a[1] - a[0]) * (B - b[0]) - (A - a[0]) * (b[1] - b[0])) / det;
    const double n0 = 1 - n1 - n2;
    if (n0 < -1e-9 || n1 < -1e-9 || n2 < -1e-9) return false;
    return std::fabs(dot(T, n)) <= mu * normal * reach + 1e-9 * length(torque) + trace * reach;
}

// A vessel put into the ground (by a scenario or a script) rather than come down on it: the
// member whose touchdown point lies deepest, further than its gear reaches and a little more
// (a step of a fall does not go so deep), or -1. One put deep inside the body, nearer its centre
// than half its radius, is nowhere the ground could hold it: it is left to its fall.
constexpr double BURIED = 0.25;  // m below the ground, beyond the gear's reach

int buried_part(const Mover& m, const State& s) {
    // Nothing of a body whose centre stands higher over the ground than its reach can be in it.
    const double r = length(s.x);
    if (!(r > m.body->radius / 2) ||
        r - std::max(m.body->radius, m.body->equatorial_radius) > m.reach)
        return -1;
    const VECTOR3 w_global = mul(s.R, rate_of(m, s));
    int deepest = -1;
    double most = BURIED;
    each_point(m, [&](const VECTOR3& p, size_t part, double, double reach) {
        if (reach == 0) return;  // the origins guard the hull; a vessel lands on its points
        const PointContact c = against_ground(m, s, w_global, p, reach, true);
        if (c.depth - reach > most) {
            most = c.depth - reach;
            deepest = static_cast<int>(part);
        }
    });
    return deepest;
}

// The vessel put into the ground lands where it is, and the log says so with the speed at which
// it was moving down.
ContactEvent set_down(Vessel& v) {
    const VECTOR3 up = scale(v.rpos, 1 / length(v.rpos));
    ContactEvent e;
    e.vessel = &v;
    e.speed = std::max(0.0, -dot(sub(v.rvel, ground_velocity(*v.body, v.rpos)), up));
    land(v);
    return e;
}

}  // namespace

void add_air_loads(const Vessel& v, VECTOR3& force, VECTOR3& torque) {
    if (!v.body) return;
    const Body& body = *v.body;
    const VECTOR3 pos = relative_position(v);
    const AirState air = air_at(body, height_above_surface(body, to_body_axes(body, pos)));
    if (!(air.density > 0)) return;
    const MATRIX3 R = global_rotation(v);
    const VECTOR3 flow = sub(relative_velocity(v), ground_velocity(body, pos));
    add_air_forces(v, mul(transpose(R), flow), air, force, torque);
    const VECTOR3 turn = sub(angular_velocity(v), mul(transpose(R), spin_vector(body)));
    torque = add(torque, rotational_drag(v, turn, air.density));
}

bool coast_alone(Vessel& v, double dt, const char*& fault) {
    fault = nullptr;
    if (v.status != FLYING || v.contact || !(dt > 0) || !v.body) return false;
    const Body& body = *v.body;
    if (body.air.model != AirModel::NONE) return false;
    keep_frame(v);
    const double end_mass = vessel_mass(v);
    if (!(end_mass > 0)) return false;
    Mover m;
    m.body = &body;
    m.count = 1;
    m.pushed = true;
    m.mass = pushed_mass(end_mass, v.burnt);
    set_inertia(m, scale(v.def.pmi, m.mass));
    State s = state_of(v, m);
    if (may_touch(body, s, v.kept_frame.reach, length(v.force) / m.mass, dt)) return false;
    coast(v, m, s, dt);
    const VECTOR3 w = rate_of(m, s);
    fault = flying_state_fault(v.def, s.x, s.v, w, s.R);
    if (fault) return true;
    v.rpos = s.x;
    v.rvel = s.v;
    v.rot = s.R;
    v.vrot = w;
    v.rest_time = 0;
    return true;
}

void integrate(Vessel& v, double dt, MotionReport& report) {
    keep_frame(v);
    report.count = 0;
    if (!(dt > 0) || !v.body) return;
    // A landed vessel that no thruster pushes stays where it stands.
    if (v.status == LANDED && !(dot(v.force, v.force) > 0) && !(dot(v.torque, v.torque) > 0))
        return;
    Part part;
    part.vessel = &v;
    Mover m;
    m.parts = &part;
    m.count = 1;
    m.body = v.body;
    const double end_mass = vessel_mass(v);
    if (v.status == LANDED) {
        const MATRIX3 R = global_rotation(v);
        if (ground_holds(v, relative_position(v), end_mass, mul(R, v.force), mul(R, v.torque)))
            return;
        unland(v, dt);
    }
    m.pushed = end_mass > 0;
    m.mass = pushed_mass(end_mass, v.burnt);
    set_inertia(m, scale(v.def.pmi, m.mass));
    m.air = v.body->air.model != AirModel::NONE;

    State s = state_of(v, m);
    m.reach = v.kept_frame.reach;
    if (!v.contact && buried_part(m, s) >= 0) {
        report.add(set_down(v));
        return;
    }
    bool contact = v.contact;
    move(m, s, dt, contact, report);
    v.rpos = s.x;
    v.rvel = s.v;
    v.rot = s.R;
    v.vrot = rate_of(m, s);
    v.contact = contact;
    v.rest_time = contact && at_rest(m, s) ? v.rest_time + dt : 0;
    if (v.rest_time >= REST_TIME && stands_level(v) &&
        (!thrusting(m) ||
         ground_holds(v, v.rpos, end_mass, mul(v.rot, v.force), mul(v.rot, v.torque))))
        land(v);
}

void integrate_set(const DockedSet& set, double dt, MotionReport& report) {
    report.count = 0;
    if (!(dt > 0) || set.members.empty() || !set.members.front()->body) return;
    Vessel& ref = *set.members.front();
    for (Vessel* member : set.members) keep_frame(*member);

    // A set of up to 16 members is worked on the stack; a step allocates nothing for it.
    Part few[16];
    std::vector<Part> many;
    if (set.members.size() > 16) many.resize(set.members.size());
    Part* parts = many.empty() ? few : many.data();
    const size_t count = set.members.size();
    Mover m;
    m.parts = parts;
    m.count = count;
    m.body = ref.body;
    for (size_t i = 0; i < count; ++i) parts[i].vessel = set.members[i];

    // The set as one body, in the reference's frame: mass, centre of mass, thrust and its torque
    // about the centre, inertia about it (each member's principal moments turned into the
    // reference's frame, plus its mass at its distance from the centre), then turned to its
    // principal axes.
    double mass = 0, burnt = 0;
    VECTOR3 centre{};
    for (size_t i = 0; i < count; ++i) {
        const double mi = vessel_mass(*set.members[i]);
        mass += mi;
        burnt += set.members[i]->burnt;
        centre = add(centre, scale(set.poses[i].pos, mi));
    }
    m.pushed = mass > 0;
    if (m.pushed) centre = scale(centre, 1 / mass);
    VECTOR3 force{}, torque{};
    for (size_t i = 0; i < count; ++i) {
        const Pose& p = set.poses[i];
        const VECTOR3 f = mul(p.rot, set.members[i]->force);
        force = add(force, f);
        torque = add(torque, add(mul(p.rot, set.members[i]->torque), cross(sub(p.pos, centre), f)));
    }
    if (ref.status == LANDED) {
        const MATRIX3 R = global_rotation(ref);
        const VECTOR3 com = add(relative_position(ref), mul(R, centre));
        if (!thrusting(m) || ground_holds(ref, com, mass, mul(R, force), mul(R, torque))) {
            hold_together(set, 0);  // the ground holds the whole set
            return;
        }
        unland(ref, dt);
        hold_together(set, 0);
    }

    MATRIX3 inertia = _M(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (size_t i = 0; i < set.members.size(); ++i) {
        const Vessel& member = *set.members[i];
        const Pose& p = set.poses[i];
        const VECTOR3 d = sub(p.pos, centre);
        const double mi = vessel_mass(member);
        const VECTOR3& pmi = member.def.pmi;
        const MATRIX3 own =
            mul(mul(p.rot, _M(pmi.x, 0, 0, 0, pmi.y, 0, 0, 0, pmi.z)), transpose(p.rot));
        const double dd = dot(d, d);
        const MATRIX3 offset = _M(dd - d.x * d.x, -d.x * d.y, -d.x * d.z,  //
                                  -d.y * d.x, dd - d.y * d.y, -d.y * d.z,  //
                                  -d.z * d.x, -d.z * d.y, dd - d.z * d.z);
        for (int k = 0; k < 9; ++k) inertia.data[k] += mi * (own.data[k] + offset.data[k]);
    }
    m.mass = pushed_mass(mass, burnt);
    if (m.pushed)
        for (double& x : inertia.data) x *= m.mass / mass;
    MATRIX3 E;
    VECTOR3 moments;
    principal_axes(inertia, E, moments);
    set_inertia(m, moments);
    const MATRIX3 Et = transpose(E);
    for (size_t i = 0; i < count; ++i) {
        parts[i].rot = mul(Et, set.poses[i].rot);
        parts[i].pos = mul(Et, sub(set.poses[i].pos, centre));
    }
    m.air = ref.body->air.model != AirModel::NONE;

    State s;
    s.R = mul(ref.rot, E);
    const VECTOR3 w_ref = ref.vrot;
    s.w = mul(Et, w_ref);
    s.L = _V(m.inertia.x * s.w.x, m.inertia.y * s.w.y, m.inertia.z * s.w.z);
    s.x = add(ref.rpos, mul(ref.rot, centre));
    s.v = add(ref.rvel, mul(ref.rot, cross(w_ref, centre)));
    m.reach = reach_of(m);
    if (!ref.contact) {
        const int deep = buried_part(m, s);
        if (deep >= 0) {
            report.add(set_down(*set.members[static_cast<size_t>(deep)]));
            hold_together(set, static_cast<size_t>(deep));
            for (Vessel* member : set.members) member->contact = true;
            return;
        }
    }
    bool contact = ref.contact;
    move(m, s, dt, contact, report);

    const MATRIX3 R1 = mul(s.R, Et);
    const VECTOR3 w1 = mul(E, rate_of(m, s));
    ref.rot = R1;
    ref.vrot = w1;
    ref.rpos = sub(s.x, mul(R1, centre));
    ref.rvel = sub(s.v, mul(R1, cross(w1, centre)));
    const double rest = contact && at_rest(m, s) ? ref.rest_time + dt : 0;
    for (Vessel* member : set.members) {
        member->contact = contact;
        member->rest_time = rest;
    }
    hold_together(set, 0);
    // The set lands again on the member that stands level on the ground and holds it.
    if (rest >= REST_TIME) {
        for (size_t i = 0; i < count; ++i) {
            Vessel& member = *set.members[i];
            if (!stands_level(member)) continue;
            bool touching = false;
            for (const VECTOR3& t : member.def.touchdown) {
                const VECTOR3 at = add(member.rpos, mul(member.rot, t));
                if (height_above_surface(*member.body, to_body_axes(*member.body, at)) <
                    GROUND_SINK)
                    touching = true;
            }
            if (!touching) continue;
            if (thrusting(m) && !ground_holds(member, s.x, mass, mul(R1, force), mul(R1, torque)))
                continue;
            land(member);
            hold_together(set, i);
            break;
        }
    }
}

}  // namespace vek2sim
