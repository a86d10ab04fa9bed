// The validation flights: every NAME.scn in tests/validation/flights is flown with NAME.script in
// a copy of the built simulator folder, with this folder's classes (root/) laid over it and its
// own body, PointMoon (bodies.cfg), added to the bodies table. A flight passes when vek2sim
// exits with 0 (every `expect` of its script held) and every figure that its check below reads
// from its saves, telemetry and log lies within its tolerance of the reference, each worked out
// in references.h from its closed form or table.
//
// ctest flies each flight at the steps of its row; scripts/validate runs this program with
// VEK2_VALIDATION_DT=DT (each flight at that step, where its row allows it) and
// VEK2_VALIDATION_OUT=DIR (the files of each run kept in DIR/NAME/DT/, and every figure added to
// DIR/figures.csv as flight,dt,t,quantity,unit,reference,host,tolerance) to write
// docs/validation.md.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/sim_run.h"
#include "flight_files.h"
#include "host/platform/platform.h"
#include "references.h"

namespace {

using namespace vek2valid;
namespace fs = std::filesystem;

constexpr double PI = 3.14159265358979323846;
constexpr double DEG = PI / 180;

// PointMoon (bodies.cfg): GM and radius. The Moon of the shipped table (config/bodies.cfg): its
// sidereal day and J2 besides. The Earth's: WGS 84 and its J2.
constexpr double MOON_GM = 4.9048695e12, MOON_RADIUS = 1737.4e3;
constexpr double MOON_DAY = 2360591.5, MOON_J2 = 2.027e-4;
constexpr double EARTH_GM = 3.986004418e14, EARTH_A = 6378137.0, EARTH_F = 1 / 298.257223563;
constexpr double EARTH_J2 = 1.08262668e-3;
// The gear reaches GROUND_SINK (0.05 m) below the touchdown points and gives that much under the
// weight, damped to 0.6 of critical; above 3 m/s a touchdown is a crash (sim/core/physics.h and
// sim/core/motion.cpp).
constexpr double SINK = 0.05, DAMPING = 0.6, CRASH_SPEED = 3.0;
// A run takes at most 10 million steps: vek2sim refuses more.
constexpr double MAX_STEPS = 1e7;

/// A figure of a flight against its reference: it holds when |host - reference| <= tolerance.
struct Figure {
    double t = 0;  // s of simulation time it was taken at
    std::string quantity, unit;
    double reference = 0, host = 0, tolerance = 0;
};

/// What a flight left behind.
struct FlightRun {
    std::string name;
    double dt = 0;
    std::string log;
    Scenario start;                                       // the flight's own scenario
    std::vector<std::pair<std::string, Scenario>> saves;  // by file name, in time order
    Telemetry telemetry;

    const Scenario& save(const std::string& file) const {
        for (const auto& s : saves)
            if (s.first == file) return s.second;
        static const Scenario none;
        ADD_FAILURE() << name << " saved no " << file;
        return none;
    }
};

using Figures = std::vector<Figure>;
using Check = void (*)(const FlightRun&, Figures&);

void note(Figures& f, double t, const std::string& quantity, const std::string& unit,
          double reference, double host, double tolerance) {
    f.push_back({t, quantity, unit, reference, host, tolerance});
}

// ---- Thrust ----

void check_rocket(const FlightRun& run, Figures& f) {
    const Scenario& end = run.save("rocket_equation-end.scn");
    // The rocket equation dv = c ln (m0 / m1), c = 3000 m/s: 10,000 kg to 6,666.67 kg, and to the
    // dry 1,000 kg; within 1e-6 of it.
    const double finite = 3000 * std::log(10000 / (10000 - 100 * 100000 / 3000.0));
    const double empty = 3000 * std::log(10.0);
    note(f, end.time, "Finite: speed after a 100 s burn", "m/s", finite,
         end.vector("Finite", "vel")[2], 1e-6 * finite);
    note(f, end.time, "Empty: speed once its tank ran dry", "m/s", empty,
         end.vector("Empty", "vel")[2], 1e-6 * empty);
}

// ---- Free fall and orbits ----

void check_free_fall(const FlightRun& run, Figures& f) {
    const Scenario& end = run.save("free_fall-end.scn");
    const double r0 = run.start.vector("Ball", "pos")[1];
    const double r = radial_fall_radius(MOON_GM, r0, end.time);
    const V3 pos = end.vector("Ball", "pos"), vel = end.vector("Ball", "vel");
    note(f, end.time, "height fallen", "m", r0 - r, r0 - pos[1], 0.001);
    note(f, end.time, "speed", "m/s", std::sqrt(2 * MOON_GM * (1 / r - 1 / r0)), -vel[1], 2e-4);
}

// The signed angle from `a` to `b` about `pole`, rad.
double angle_about(const V3& a, const V3& b, const V3& pole) {
    return std::atan2(dot(cross(a, b), pole) / norm(pole), dot(a, b));
}

// How far the rounding of a saved state (positions to 0.5 mm, velocities to 0.05 mm/s) can move
// a figure of it: the sum of what each part's rounding does.
template <class Figure>
double rounding(const V3& x, const V3& v, Figure figure) {
    const double at = figure(x, v);
    double sum = 0;
    for (int i = 0; i < 3; ++i) {
        V3 dx = x, dv = v;
        dx[i] += 5e-4;
        dv[i] += 5e-5;
        sum += std::fabs(figure(dx, v) - at) + std::fabs(figure(x, dv) - at);
    }
    return sum;
}

void check_orbit(const FlightRun& run, Figures& f) {
    const V3 r0 = run.start.vector("Ball", "pos"), v0 = run.start.vector("Ball", "vel");
    const KeplerOrbit kepler(MOON_GM, r0, v0);
    const VerletDrift drift = verlet_drift(MOON_GM, r0, v0, run.dt);
    const double a = kepler.semi_major_axis(), e = kepler.eccentricity(), n = kepler.mean_motion();
    // The short swings about the drift, of the order of (omega h)^2 a with omega the turn rate at
    // the periapsis.
    const double rp = kepler.periapsis(), wp = std::sqrt(MOON_GM * a * (1 - e * e)) / (rp * rp);
    const double swing = wp * run.dt * wp * run.dt * a;
    const bool circle = e < 1e-3;
    const V3 pole = cross(r0, v0);
    auto periapsis = [](const V3& x, const V3& v) {
        const Osculating o = osculating(MOON_GM, x, v);
        return o.a * (1 - o.e);
    };
    auto apoapsis = [](const V3& x, const V3& v) {
        const Osculating o = osculating(MOON_GM, x, v);
        return o.a * (1 + o.e);
    };
    // The radii a (1 -+ e) move by at most |da| + a |de| with the eccentricity vector e, whose
    // length alone is no smooth figure where it is near 0.
    auto radius_rounding = [](const V3& x, const V3& v) {
        auto a_of = [](const V3& x, const V3& v) { return osculating(MOON_GM, x, v).a; };
        double sum = rounding(x, v, a_of);
        for (int i = 0; i < 3; ++i)
            sum += osculating(MOON_GM, x, v).a * rounding(x, v, [i](const V3& x, const V3& v) {
                       return eccentricity_vector(MOON_GM, x, v)[i];
                   });
        return sum;
    };
    auto mean_anomaly = [](const V3& x, const V3& v) {
        return osculating(MOON_GM, x, v).mean_anomaly;
    };
    for (const auto& [file, save] : run.saves) {
        const double t = save.time;
        const V3 x = save.vector("Ball", "pos"), v = save.vector("Ball", "vel");
        const V3 k = kepler.position(t), expected = drifted_position(kepler, drift, t);
        const std::string orbits =
            std::to_string(static_cast<int>(std::lround(t / kepler.period()))) + " orbits";
        // Where the flight is against Kepler, bounded by Verlet's drift; the osculating orbit of
        // the saved state against Kepler's.
        note(f, t, "distance from Kepler's position after " + orbits, "m", 0, norm(sub(x, k)),
             1.05 * norm(sub(expected, k)) + swing + 0.001);
        note(f, t, "osculating periapsis radius after " + orbits, "m", rp, periapsis(x, v),
             swing + radius_rounding(x, v));
        note(f, t, "osculating apoapsis radius after " + orbits, "m", kepler.apoapsis(),
             apoapsis(x, v), swing + radius_rounding(x, v));
        if (&save != &run.saves.back().second) continue;
        // At the end, the drift's size against what the method's kept energy makes it.
        note(f, t, "drift from Kepler after " + orbits, "m", norm(sub(expected, k)),
             norm(sub(x, k)), 0.05 * norm(sub(expected, k)) + swing + 0.001);
        // The period: Kepler's, and the flight's from how far it came: its longitude (a circle)
        // or its mean anomaly (an ellipse) against Kepler's, over the whole flight.
        double ahead, rate;
        if (circle) {
            ahead = angle_about(k, x, pole);
            rate = drift.mean_anomaly + drift.periapsis;
        } else {
            ahead = std::remainder(
                osculating(MOON_GM, x, v).mean_anomaly - (kepler.mean_anomaly_at_start() + n * t),
                2 * PI);
            rate = drift.mean_anomaly;
        }
        const double period = 2 * PI / (n + ahead / t), predicted = 2 * PI / (n + rate);
        // An angle off by d at the end puts the period off by T^2 d / (2 pi t): the swings, and
        // the saved state's rounding.
        const double off = (swing + 0.001) / rp + (circle ? 0 : rounding(x, v, mean_anomaly));
        const double noise = kepler.period() * kepler.period() * off / (2 * PI * t);
        note(f, t, circle ? "period (by longitude)" : "period (periapsis to periapsis)", "s",
             kepler.period(), period, 1.05 * std::fabs(predicted - kepler.period()) + noise);
    }
    if (!circle) return;
    // A circle's radius, from the telemetry: the method swings it out from r0 by (omega h)^2 r0 /
    // 2, besides Kepler's own r_a - r_p (0.15 m for the 0.05 mm/s the speed was written to, r0
    // its apoapsis); the heights are to 0.1 m.
    double low = INFINITY, high = -INFINITY;
    for (const auto* row : run.telemetry.of("Ball")) {
        low = std::min(low, run.telemetry.number(*row, "alt"));
        high = std::max(high, run.telemetry.number(*row, "alt"));
    }
    // Both as eccentricity vectors: Kepler's, and the method's (omega h)^2 / 4 toward the start.
    const V3 swung = add(eccentricity_vector(MOON_GM, r0, v0),
                         scale(r0, n * run.dt * n * run.dt / 4 / norm(r0)));
    const double spread = 2 * a * norm(swung);
    note(f, run.saves.empty() ? 0 : run.saves.back().second.time, "radius's swing", "m", spread,
         high - low, 0.05 * spread + 0.1);
}

// ---- Free turns ----

// The moments of the Brick and the Block (600 kg, the file's 1.083333, 0.833333 and 0.416667 m^2
// per kg) and of two Blocks docked top to top, each 1 m from their centre of mass along y:
// 2 x 600 (1.083333 + 1, 0.833333, 0.416667 + 1) kg m^2.
const V3 BRICK = {600 * 1.083333, 600 * 0.833333, 600 * 0.416667};
const V3 PAIR = {1200 * (1.083333 + 1), 1200 * 0.833333, 1200 * (0.416667 + 1)};

V3 momentum(const V3& moments, const V3& w) {
    return {moments[0] * w[0], moments[1] * w[1], moments[2] * w[2]};
}
double energy(const V3& moments, const V3& w) {
    return dot(momentum(moments, w), w) / 2;
}

void check_turn(const FlightRun& run, Figures& f, const std::string& vessel, const V3& moments) {
    const V3 w0 = scale(run.start.vector(vessel, "vrot"), DEG);
    const V3 att0 = run.start.has(vessel, "att") ? run.start.vector(vessel, "att") : V3{0, 0, 0};
    const FreeRotation turn(moments, w0);
    const double e0 = energy(moments, w0), l0 = norm(momentum(moments, w0));
    const V3 space0 = turn_to_global(att0, momentum(moments, w0));
    const double h = run.dt, spin = norm(w0);
    for (const auto& [file, save] : run.saves) {
        const double t = save.time;
        const V3 w = scale(save.vector(vessel, "vrot"), DEG), att = save.vector(vessel, "att");
        // The splitting into exact turns keeps |I w| to rounding (the saved rates' 5e-7 deg/s,
        // the attitude's 5e-7 degrees), and lets the energy swing by no more than h^2 times the
        // wobble's largest rate squared times the energy (the largest terms of the energy it keeps,
        // 1/12 {T_b, {T_b, T_a}} = w_b^2 L_a^2 / (12 I_a), a swing both ways being 1/3 of it).
        note(f, t, "energy change, relative", "", 0, energy(moments, w) / e0 - 1,
             h * h * turn.wobble_squared() + 1e-7);
        note(f, t, "angular momentum change, relative", "", 0, norm(momentum(moments, w)) / l0 - 1,
             1e-7);
        const V3 space = turn_to_global(att, momentum(moments, w));
        note(f, t, "angular momentum's turn in space", "rad", 0,
             std::atan2(norm(cross(space0, space)), dot(space0, space)), 3e-7);
        // The rates against the solution: the splitting's turns run at their rate to within some
        // (h |w|)^2 / 12 of it, so by t the solution's moment may be t (h |w|)^2 / 6 off.
        const double late = t * (h * spin) * (h * spin) / 6;
        const V3 change = turn.rate_change(t);
        const V3 bend = scale(sub(turn.rate_change(t + 1e-3), turn.rate_change(t - 1e-3)), 500);
        note(f, t, "turn rates against Landau and Lifshitz's", "rad/s", 0,
             norm(sub(w, turn.rate(t))), norm(change) * late + norm(bend) * late * late / 2 + 1e-7);
    }
}

void check_brick(const FlightRun& run, Figures& f) {
    check_turn(run, f, "Brick", BRICK);
}
void check_pair(const FlightRun& run, Figures& f) {
    check_turn(run, f, "Head", PAIR);
}

// ---- The air ----

// The US Standard Atmosphere 1976: the bases of its layers (its table 4: geopotential height,
// temperature and pressure, the density and speed of sound from them as p M0 / (R* T) and
// sqrt(gamma R* T / M0)), and rows of its table I (density and speed of sound as printed there,
// with half a unit of their last digit; none of the latter above 86 km).
struct AirRow {
    const char* vessel;
    double density, density_tolerance, sound, sound_tolerance;
};

std::vector<AirRow> air_rows() {
    struct Base {
        const char* vessel;
        double temperature, pressure;
    };
    static const Base BASES[] = {
        {"Base0", 288.15, 101325},    {"Base11", 216.65, 22632.06},   {"Base20", 216.65, 5474.889},
        {"Base32", 228.65, 868.0187}, {"Base47", 270.65, 110.9063},   {"Base51", 270.65, 66.93887},
        {"Base71", 214.65, 3.956420}, {"Base84", 186.946, 0.3733836},
    };
    std::vector<AirRow> rows;
    for (const Base& b : BASES) {
        const double rho = b.pressure * 28.9644 / (8314.32 * b.temperature);
        const double a = std::sqrt(1.4 * 8314.32 * b.temperature / 28.9644);
        // The pressures' 7 digits and the telemetry's 6.
        rows.push_back({b.vessel, rho, 1e-5 * rho, a, 1e-5 * a});
    }
    const AirRow TABLE[] = {
        {"Table10", 4.1351e-1, 5e-6, 299.53, 0.005},  {"Table20", 8.8910e-2, 5e-7, 295.07, 0.005},
        {"Table30", 1.8410e-2, 5e-7, 301.71, 0.005},  {"Table40", 3.9957e-3, 5e-8, 317.19, 0.005},
        {"Table50", 1.0269e-3, 5e-8, 329.80, 0.005},  {"Table60", 3.0968e-4, 5e-9, 315.07, 0.005},
        {"Table70", 8.2829e-5, 5e-10, 297.06, 0.005}, {"Table80", 1.8458e-5, 5e-10, 282.54, 0.005},
        {"Table90", 3.416e-6, 5e-10, 0, 0},           {"Table100", 5.604e-7, 5e-11, 0, 0},
        {"Table150", 2.076e-9, 5e-13, 0, 0},          {"Table200", 2.541e-10, 5e-14, 0, 0},
        {"Table300", 1.916e-11, 5e-15, 0, 0},         {"Table500", 5.215e-13, 5e-17, 0, 0},
        {"Table1000", 3.561e-15, 5e-19, 0, 0},
    };
    rows.insert(rows.end(), std::begin(TABLE), std::end(TABLE));
    return rows;
}

void check_air(const FlightRun& run, Figures& f) {
    const double speed = 100000;  // every probe's, m/s through the air
    for (const AirRow& row : air_rows()) {
        const auto rows = run.telemetry.of(row.vessel);
        if (rows.empty()) {
            ADD_FAILURE() << "no telemetry of " << row.vessel;
            continue;
        }
        const std::vector<std::string>& first = *rows.front();
        const double rho = run.telemetry.number(first, "rho");
        const std::string name = row.vessel;
        const double height = run.telemetry.number(first, "alt");
        // The telemetry's six digits of the density, on top of the table's own.
        note(f, height, name + ": density", "kg/m^3", row.density, rho,
             row.density_tolerance + 5e-6 * row.density);
        if (row.sound > 0) {
            // Mach to 3 decimals: the speed of sound to a^2 / v x 0.0005.
            const double a = speed / run.telemetry.number(first, "mach");
            note(f, height, name + ": speed of sound", "m/s", row.sound, a,
                 row.sound_tolerance + row.sound * row.sound / speed * 5e-4);
        }
    }
}

void check_terminal(const FlightRun& run, Figures& f) {
    const auto rows = run.telemetry.of("Ball");
    ASSERT_FALSE(rows.empty());
    const std::vector<std::string>& last = *rows.back();
    const double t = run.telemetry.number(last, "t"), z = run.telemetry.number(last, "alt");
    // The pull over the pole, r = b + z from the centre: GM / r^2 (1 - 3 J2 a^2 / r^2).
    const double r = EARTH_A * (1 - EARTH_F) + z;
    const double g = EARTH_GM / (r * r) * (1 - 3 * EARTH_J2 * EARTH_A * EARTH_A / (r * r));
    const StandardAir air = us1976(z);
    // The Sphere: 100 kg, cw 0.47 on pi m^2.
    const double vt = std::sqrt(2 * 100 * g / (air.density * 0.47 * PI));
    const double lag = vt * vt * vt / (4 * g * us1976_density_scale_height(z));
    // vs to 2 decimals; what the lag leaves out is of the order of its square, 3e-4 m/s, and the
    // height's 0.05 m of rounding moves v_t by 1e-4 m/s.
    note(f, t, "falling speed", "m/s", vt + lag, -run.telemetry.number(last, "vs"), 0.0055);
    note(f, t, "air density", "kg/m^3", air.density, run.telemetry.number(last, "rho"),
         1e-5 * air.density);
}

// ---- The ground ----

// A body whose gear is `height` m over the ground of PointMoon, its centre `above` m over the
// gear, moving down at v0: the speed at which the gear meets the ground, and when.
struct Meeting {
    double speed, time;
};
Meeting meeting(double r0, double v0, double height) {
    const double r1 = r0 - height;
    const double v = std::sqrt(v0 * v0 + 2 * MOON_GM * (1 / r1 - 1 / r0));
    // The pull changes by 2 h / r, 2e-6, on the way: the mean speed is (v0 + v) / 2.
    return {v, 2 * height / (v0 + v)};
}

void check_drops(const FlightRun& run, Figures& f) {
    for (const char* name : {"Soft", "Hard"}) {
        const V3 pos = run.start.vector(name, "pos"), vel = run.start.vector(name, "vel");
        // The Brick's points are 1 m below its centre; its gear 0.05 m below them.
        const double r0 = norm(pos), v0 = -dot(vel, pos) / r0;
        const Meeting m = meeting(r0, v0, r0 - (MOON_RADIUS + 1 + SINK));
        const auto events = contact_events(run.log, name);
        if (events.empty()) {
            ADD_FAILURE() << name << " never met the ground";
            continue;
        }
        const ContactEvent& e = events.front();
        const std::string who = name;
        note(f, e.time, who + ": a crash (1) or a touchdown (0)", "", m.speed > CRASH_SPEED ? 1 : 0,
             e.kind == "crash" ? 1 : 0, 0);
        // The log's 1 ms and 0.01 m/s.
        note(f, e.time, who + ": time it met the ground", "s", m.time, e.time, 0.003);
        note(f, e.time, who + ": speed it met the ground at", "m/s", m.speed, e.speed, 0.01);
    }
}

void check_bounce(const FlightRun& run, Figures& f) {
    const V3 pos = run.start.vector("Bouncer", "pos"), vel = run.start.vector("Bouncer", "vel");
    const double r0 = norm(pos), v0 = -dot(vel, pos) / r0;
    const double r1 = MOON_RADIUS + 1 + SINK, g = MOON_GM / (r1 * r1);
    const Meeting m = meeting(r0, v0, r0 - r1);
    const Rebound b = rebound(g, m.speed, SINK, DAMPING);
    const auto events = contact_events(run.log, "Bouncer");
    note(f, 0, "touchdowns and lift-offs", "", 3, static_cast<double>(events.size()), 0);
    if (events.size() < 3) return;
    // The sub-step in which the gear meets the ground is split at that moment, but the one in
    // which the springs let go is not: up to a sub-step of the damper's force, 2 zeta omega v,
    // which the springs' sub-steps keep under 0.0057 s on the ground (a tenth of a radian of
    // their fastest swing, 17.5 rad/s for the Brick), is given or missed. The rebound keeps
    // dspeed / dv of it, from the closed form.
    const double omega = std::sqrt(g / SINK), step = 0.0057;
    const double keep = (rebound(g, m.speed * 1.01, SINK, DAMPING).speed -
                         rebound(g, m.speed * 0.99, SINK, DAMPING).speed) /
                        (0.02 * m.speed);
    const double off = keep * 2 * DAMPING * omega * m.speed * step / 2;
    note(f, events[0].time, "first contact: a crash (1)", "", 1, events[0].kind == "crash" ? 1 : 0,
         0);
    note(f, events[0].time, "first contact: time", "s", m.time, events[0].time, 0.003);
    note(f, events[0].time, "first contact: speed", "m/s", m.speed, events[0].speed, 0.01);
    note(f, events[1].time, "lift-off: time", "s", m.time + b.liftoff, events[1].time, 1.5 * step);
    note(f, events[2].time, "second touchdown: speed", "m/s", b.speed, events[2].speed,
         off + 0.005);
    note(f, events[2].time, "second touchdown: time", "s", m.time + b.liftoff + 2 * b.speed / g,
         events[2].time, 1.5 * step + 2 * off / g);
}

// The speed over the turning Moon's ground of a vessel saved in flight, m/s: its velocity less
// the ground's, w x r (the Moon turns about +y, x toward z), less its part along the vertical.
double speed_over_ground(const V3& r, const V3& v) {
    const double w = 2 * PI / MOON_DAY;
    const V3 over = sub(v, {-w * r[2], 0, w * r[0]});
    const V3 up = scale(r, 1 / norm(r));
    return norm(sub(over, scale(up, dot(over, up))));
}

void check_rest(const FlightRun& run, Figures& f) {
    const Scenario& a = run.save("vek2_rests_an_hour-start.scn");
    const Scenario& b = run.save("vek2_rests_an_hour-end.scn");
    const auto& lines_a = a.vessels.at("VEK2-1");
    const auto& lines_b = b.vessels.at("VEK2-1");
    double changed = lines_a.size() == lines_b.size() ? 0 : 1;
    for (const auto& [key, words] : lines_a)
        if (!lines_b.count(key) || lines_b.at(key) != words) ++changed;
    note(f, b.time, "saved lines changed in the hour", "", 0, changed, 0);
    const auto states = state_lines(run.log, "VEK2-1");
    note(f, b.time, "state lines changed in the hour", "", 0,
         states.size() == 2 && states[0] == states[1] ? 0 : 1, 0);
    // Where it came down against where it started (1e-6 degrees printed: 3 cm).
    const std::vector<double> landed = b.numbers("VEK2-1", "landed", 1);
    const std::vector<double> flying = run.start.numbers("VEK2-1", "flying", 1);
    if (landed.size() < 2 || flying.size() < 2) return ADD_FAILURE() << "no landed line";
    const double d =
        MOON_RADIUS * DEG *
        std::hypot((landed[0] - flying[0]) * std::cos(flying[1] * DEG), landed[1] - flying[1]);
    note(f, b.time, "distance from the point it started over", "m", 0, d, 0.03);
}

void check_slide(const FlightRun& run, Figures& f) {
    // 150 N on 60,100 kg against mu = 0.0005 of its weight, g at the equator GM / r^2 (1 + 1.5 J2
    // (R / r)^2) less w^2 r at its origin's r = R + 13.2843 m (config of the VEK2).
    const double r = MOON_RADIUS + 13.2843, w = 2 * PI / MOON_DAY;
    const double g =
        MOON_GM / (r * r) * (1 + 1.5 * MOON_J2 * (MOON_RADIUS / r) * (MOON_RADIUS / r)) - w * w * r;
    const double push = 150.0 / 60100 - 0.0005 * g, brake = 0.0005 * g, thrust_time = 300;
    const Scenario& mid = run.save("vek2_slides-300.scn");
    note(f, mid.time, "Slider: speed over the ground after 300 s", "m/s", push * thrust_time,
         speed_over_ground(mid.vector("Slider", "pos"), mid.vector("Slider", "vel")), 2e-4);
    const Scenario& end = run.save("vek2_slides-end.scn");
    const double v = push * thrust_time;
    const double s = push * thrust_time * thrust_time / 2 + v * v / (2 * brake);
    const std::vector<double> slider = end.numbers("Slider", "landed", 1);
    const std::vector<double> holder = end.numbers("Holder", "landed", 1);
    if (slider.size() < 2 || holder.size() < 2) return ADD_FAILURE() << "not landed";
    // It comes to rest where the rest of its slide, under 0.01 m/s, is under 0.06 m; the Moon's J2
    // pulls it toward the equator by 1e-7 m/s^2 at most there.
    note(f, end.time, "Slider: distance slid south", "m", s, -slider[1] * DEG * r, 0.2);
    note(f, end.time, "Slider: distance moved east", "m", 0, (slider[0] - 23.47) * DEG * r, 0.2);
    note(f, end.time, "Holder: distance moved", "m", 0,
         std::hypot(holder[0] - 30, holder[1]) * DEG * r, 0);
}

void check_tip(const FlightRun& run, Figures& f) {
    // The Tipper: 600 kg, its gear 0.05 m under its points, which are 1 m below its centre, its
    // rear edge 1 m ahead of it: the centre sqrt 2 m from the edge, 45 degrees above it; its
    // moment about the edge 600 (1.083333 + 2) kg m^2.
    const double g = MOON_GM / ((MOON_RADIUS + 1) * (MOON_RADIUS + 1));
    const double touch = std::sqrt(2 * SINK / g), speed = g * touch;
    const double inertia = 600 * (1.083333 + 2), w0 = 600 * speed * 1.0 / inertia;
    const double expected = touch + tip_time(PI / 4, PI / 2, w0, inertia, 600, g, std::sqrt(2.0));
    const auto events = contact_events(run.log, "Tipper");
    if (events.empty()) return ADD_FAILURE() << "no touchdown";
    note(f, events[0].time, "touchdown: time", "s", touch, events[0].time, 0.003);
    note(f, events[0].time, "touchdown: speed", "m/s", speed, events[0].speed, 0.01);
    // When its pitch passes 45 degrees (its hull meets the ground), between telemetry rows.
    const auto rows = run.telemetry.of("Tipper");
    double crossed = NAN, spacing = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        const double p0 = run.telemetry.number(*rows[i - 1], "pitch");
        const double p1 = run.telemetry.number(*rows[i], "pitch");
        if (p0 < 45 && p1 >= 45) {
            const double t0 = run.telemetry.number(*rows[i - 1], "t");
            const double t1 = run.telemetry.number(*rows[i], "t");
            crossed = t0 + (t1 - t0) * (45 - p0) / (p1 - p0);
            spacing = t1 - t0;
            break;
        }
    }
    // The blow at the touchdown is spread over the springs' swing, some 0.1 s.
    note(f, crossed, "time its hull meets the ground (pitch 45 degrees)", "s", expected, crossed,
         0.1 + spacing / 2);
}

// ---- The flights ----

struct FlightRow {
    const char* name;
    std::vector<double> ctest;  // the steps ctest flies it at, s
    std::vector<double> docs;   // and scripts/validate
    double every;               // telemetry rows every so many seconds; 0: none
    Check check;
};

const std::vector<FlightRow>& flight_rows() {
    static const std::vector<double> ALL = {0.01, 0.05, 0.5, 1};
    static const std::vector<FlightRow> ROWS = {
        {"rocket_equation", {0.05}, ALL, 0, check_rocket},
        {"free_fall", {0.05}, ALL, 0, check_free_fall},
        // 100 orbits at 0.05 s would be 14 or 26 million steps: ctest flies them at 10 s, whose
        // error the runner predicts as well; scripts/validate flies as many as 10 million steps
        // take at the shorter steps.
        {"orbit_circular", {10}, {0.01, 0.05, 0.5, 1, 10}, 60, check_orbit},
        {"orbit_elliptical", {10}, {0.01, 0.05, 0.5, 1, 10}, 0, check_orbit},
        {"brick_wobble", {0.05}, ALL, 0, check_brick},
        {"brick_flip", {0.05}, ALL, 0, check_brick},
        {"docked_pair_spin", {0.05}, ALL, 0, check_pair},
        {"us1976_layers", {0.05}, ALL, 0.1, check_air},
        {"sphere_terminal_velocity", {0.05}, ALL, 1, check_terminal},
        {"drops_onto_points", {0.01, 0.05, 0.5}, ALL, 0.01, check_drops},
        {"bounce_and_settle", {0.01, 0.05, 0.5}, ALL, 0.01, check_bounce},
        {"vek2_rests_an_hour", {0.05}, ALL, 0, check_rest},
        {"vek2_slides", {0.05}, ALL, 10, check_slide},
        {"tipper_tips", {0.05}, ALL, 0.01, check_tip},
    };
    return ROWS;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A copy of `script` that stops before the line at which a run of steps of `dt` would go past
// what vek2sim flies in one run.
std::string within_step_limit(const std::string& script, double dt) {
    std::istringstream in(script);
    std::string line, out;
    double steps = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        double more = 0;
        if (command == "wait") {
            double seconds = 0;
            words >> seconds;
            more = std::ceil(seconds / dt - 1e-9);
        } else if (command == "step") {
            double n = 1;
            if (!(words >> n)) n = 1;
            more = n;
        }
        if (steps + more > MAX_STEPS) break;
        steps += more;
        out += line + "\n";
    }
    return out;
}

std::string dt_text(double dt) {
    char s[32];
    std::snprintf(s, sizeof s, "%g", dt);
    return s;
}

// The folder the validation flights fly in: the built simulator folder, this folder's classes
// over it, PointMoon added to its bodies.
class ValidationFolder : public vek2test::SimFolder {
public:
    ValidationFolder() {
        fs::copy(VEK2_VALIDATION_DIR "/root", root(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        std::string bodies = read_text(root() + "/config/bodies.cfg");
        if (!bodies.empty() && bodies.back() != '\n') bodies += '\n';
        write("root/config/bodies.cfg", bodies + read_text(VEK2_VALIDATION_DIR "/bodies.cfg"));
    }
};

struct Case {
    const FlightRow* row;
    double dt;
};

std::vector<Case> cases() {
    std::vector<Case> out;
    const char* wanted = std::getenv("VEK2_VALIDATION_DT");
    for (const FlightRow& row : flight_rows()) {
        if (wanted) {
            const double dt = std::atof(wanted);
            for (double d : row.docs)
                if (std::fabs(d - dt) < 1e-12) out.push_back({&row, d});
        } else {
            for (double d : row.ctest) out.push_back({&row, d});
        }
    }
    return out;
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.row->name << " at " << c.dt << " s steps";
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    std::string name = std::string(info.param.row->name) + "_dt_" + dt_text(info.param.dt);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// Adds the run's figures to OUT/figures.csv.
void record(const std::string& out, const FlightRun& run, const Figures& figures) {
    std::ofstream csv(out + "/figures.csv", std::ios::app | std::ios::binary);
    for (const Figure& f : figures) {
        std::string quantity = f.quantity;
        std::replace(quantity.begin(), quantity.end(), ',', ';');
        char line[512];
        std::snprintf(line, sizeof line, "%s,%g,%.3f,%s,%s,%.12g,%.12g,%.6g\n", run.name.c_str(),
                      run.dt, f.t, quantity.c_str(), f.unit.c_str(), f.reference, f.host,
                      f.tolerance);
        csv << line;
    }
}

class Validation : public ::testing::TestWithParam<Case> {};

TEST_P(Validation, MeetsItsReferences) {
    const FlightRow& row = *GetParam().row;
    const double dt = GetParam().dt;
    ValidationFolder folder;
    const std::string base = std::string(VEK2_VALIDATION_DIR) + "/flights/" + row.name;
    const std::string scenario = read_text(base + ".scn");
    folder.write(std::string(row.name) + ".scn", scenario);
    folder.write(std::string(row.name) + ".script",
                 within_step_limit(read_text(base + ".script"), dt));
    std::string args = std::string("run ") + row.name + ".scn --script " + row.name +
                       ".script --root root --dt " + dt_text(dt);
    if (row.every > 0)
        args += std::string(" --telemetry ") + row.name + ".csv --every " + dt_text(row.every);
    const vek2test::RunResult r = folder.run(args);
    EXPECT_EQ(r.status, 0) << "messages:\n" << r.err;

    FlightRun run;
    run.name = row.name;
    run.dt = dt;
    run.log = r.out;
    run.start = read_scenario(scenario);
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        const std::string file = entry.path().filename().string();
        if (entry.path().extension() == ".scn" && file != std::string(row.name) + ".scn")
            run.saves.push_back({file, read_scenario(read_text(entry.path().string()))});
    }
    std::sort(run.saves.begin(), run.saves.end(),
              [](const auto& a, const auto& b) { return a.second.time < b.second.time; });
    if (row.every > 0) run.telemetry = read_telemetry(folder.read(std::string(row.name) + ".csv"));

    Figures figures;
    row.check(run, figures);
    for (const Figure& f : figures)
        EXPECT_LE(std::fabs(f.host - f.reference), f.tolerance)
            << row.name << " at " << f.t << " s: " << f.quantity << ": the host's " << f.host << " "
            << f.unit << " against " << f.reference;

    if (const char* out = std::getenv("VEK2_VALIDATION_OUT")) {
        const fs::path keep = fs::path(out) / row.name / dt_text(dt);
        fs::create_directories(keep);
        for (const auto& entry : fs::directory_iterator(folder.path()))
            if (entry.is_regular_file())
                fs::copy_file(entry.path(), keep / entry.path().filename(),
                              fs::copy_options::overwrite_existing);
        std::ofstream(keep / "log.txt", std::ios::binary) << r.out;
        record(out, run, figures);
    }
}

INSTANTIATE_TEST_SUITE_P(Flights, Validation, ::testing::ValuesIn(cases()), case_name);

// Every flight of the folder has a row, so that none is left unflown.
TEST(Validation, EveryFlightHasARow) {
    for (const std::string& file :
         platform::list_files((std::string(VEK2_VALIDATION_DIR) + "/flights/*.scn").c_str())) {
        const std::string name = file.substr(0, file.size() - 4);
        const bool found = std::any_of(flight_rows().begin(), flight_rows().end(),
                                       [&](const FlightRow& r) { return name == r.name; });
        EXPECT_TRUE(found) << name << ".scn has no row in validation_test.cpp";
    }
}

}  // namespace
