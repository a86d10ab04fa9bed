#include "references.h"

#include <algorithm>
#include <cmath>

namespace vek2valid {

namespace {
constexpr double PI = 3.14159265358979323846;
}

double dot(const V3& a, const V3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
V3 cross(const V3& a, const V3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double norm(const V3& a) {
    return std::sqrt(dot(a, a));
}
V3 add(const V3& a, const V3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
V3 sub(const V3& a, const V3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
V3 scale(const V3& a, double k) {
    return {a[0] * k, a[1] * k, a[2] * k};
}

// ---- Kepler's orbit ----

KeplerOrbit::KeplerOrbit(double mu, const V3& r0, const V3& v0) : mu_(mu) {
    const double r = norm(r0);
    a_ = 1 / (2 / r - dot(v0, v0) / mu);
    const V3 h = cross(r0, v0);
    const V3 ev = sub(scale(cross(v0, h), 1 / mu), scale(r0, 1 / r));
    e_ = norm(ev);
    // Toward the periapsis; a circle has none, and any direction in the plane serves.
    p_ = e_ > 0 ? scale(ev, 1 / e_) : scale(r0, 1 / r);
    q_ = scale(cross(h, p_), 1 / norm(h));
    // e cos E = 1 - r / a, e sin E = r.v / sqrt(mu a).
    const double e_anomaly = std::atan2(dot(r0, v0) / std::sqrt(mu * a_), 1 - r / a_);
    m0_ = e_anomaly - e_ * std::sin(e_anomaly);
}

double KeplerOrbit::mean_motion() const {
    return std::sqrt(mu_ / (a_ * a_ * a_));
}
double KeplerOrbit::period() const {
    return 2 * PI / mean_motion();
}
double KeplerOrbit::periapsis() const {
    return a_ * (1 - e_);
}
double KeplerOrbit::apoapsis() const {
    return a_ * (1 + e_);
}

double KeplerOrbit::eccentric_anomaly(double t) const {
    const double m = std::remainder(m0_ + mean_motion() * t, 2 * PI);
    double e = m + e_ * std::sin(m);
    for (int i = 0; i < 50; ++i) {
        const double step = (e - e_ * std::sin(e) - m) / (1 - e_ * std::cos(e));
        e -= step;
        if (std::fabs(step) < 1e-15) break;
    }
    return e;
}

V3 KeplerOrbit::position(double t) const {
    const double e = eccentric_anomaly(t), b = a_ * std::sqrt(1 - e_ * e_);
    return add(scale(p_, a_ * (std::cos(e) - e_)), scale(q_, b * std::sin(e)));
}

V3 KeplerOrbit::velocity(double t) const {
    const double e = eccentric_anomaly(t);
    const double r = a_ * (1 - e_ * std::cos(e)), k = std::sqrt(mu_ * a_) / r;
    return add(scale(p_, -k * std::sin(e)), scale(q_, k * std::sqrt(1 - e_ * e_) * std::cos(e)));
}

Osculating osculating(double mu, const V3& r, const V3& v) {
    const double d = norm(r);
    Osculating o{};
    o.a = 1 / (2 / d - dot(v, v) / mu);
    const double ec = 1 - d / o.a, es = dot(r, v) / std::sqrt(mu * o.a);
    o.e = std::hypot(ec, es);
    const double e_anomaly = std::atan2(es, ec);
    o.mean_anomaly = e_anomaly - o.e * std::sin(e_anomaly);
    if (o.mean_anomaly < 0) o.mean_anomaly += 2 * PI;
    return o;
}

V3 eccentricity_vector(double mu, const V3& r, const V3& v) {
    return sub(scale(cross(v, cross(r, v)), 1 / mu), scale(r, 1 / norm(r)));
}

namespace {

// Velocity Verlet's h^2 term of the energy it keeps, per unit mass and h^2, at radius r, speed^2
// p2 and radial speed^2 pr2: p.V''.p / 12 - |grad V|^2 / 24 for V = -mu / r, whose Hessian is
// mu / r^3 (1 - 3 r r^T / r^2).
double verlet_term(double mu, double r, double p2, double pr2) {
    return mu / (12 * r * r * r) * (p2 - 3 * pr2) - mu * mu / (24 * r * r * r * r);
}

// Its average over the Kepler orbit of Delaunay actions L = sqrt(mu a) and G = |r x v|, taken
// over the mean anomaly (dM = (r / a) dE); the integrand is smooth and periodic, so the
// midpoint rule converges fast.
double mean_verlet_term(double mu, double L, double G) {
    const double a = L * L / mu, e = std::sqrt(std::max(0.0, 1 - (G / L) * (G / L)));
    constexpr int N = 4000;
    double sum = 0;
    for (int i = 0; i < N; ++i) {
        const double E = 2 * PI * (i + 0.5) / N;
        const double r = a * (1 - e * std::cos(E));
        const double pr = std::sqrt(mu * a) * e * std::sin(E) / r;
        sum += verlet_term(mu, r, mu * (2 / r - 1 / a), pr * pr) * (r / a);
    }
    return sum / N;
}

}  // namespace

VerletDrift verlet_drift(double mu, const V3& r0, const V3& v0, double h) {
    const double r = norm(r0), a = 1 / (2 / r - dot(v0, v0) / mu);
    VerletDrift d;
    if (KeplerOrbit(mu, r0, v0).eccentricity() < 1e-3) {
        // A circle, where Delaunay's variables fail (the method's own eccentricity, of order
        // (n h)^2, is not small beside the orbit's). In polar coordinates the kept energy is
        // p_r^2 / 2 (1 - h^2 mu / (3 r^3)) + U(r), U = L^2 / (2 r^2) - mu / r + h^2 (mu L^2 /
        // (12 r^5) - mu^2 / (24 r^4)): U'(r0) = -h^2 mu^2 / (4 r0^5) and U'' = n^2, so the radius
        // swings from r0 out to r0 (1 + (n h)^2 / 2) about its mean r0 (1 + (n h)^2 / 4), and the
        // longitude turns at L / r^2 + h^2 mu L / (6 r^5), on average n (1 - (n h)^2 / 2 +
        // (n h)^2 / 6) = n (1 - (n h)^2 / 3).
        const double n = std::sqrt(mu / (a * a * a));
        d.mean_anomaly = -n * (n * h) * (n * h) / 3;
        return d;
    }
    const double L = std::sqrt(mu * a), G = norm(cross(r0, v0));
    const double pr = dot(r0, v0) / r;
    const double start = verlet_term(mu, r, dot(v0, v0), pr * pr);
    const double mean = mean_verlet_term(mu, L, G);
    // The flight keeps the energy it started with, H + h^2 H1 at the start, which the averaged
    // orbit holds as -mu^2 / (2 L'^2) + h^2 <H1>: its L' is L + h^2 L^3 / mu^2 (H1 - <H1>), and
    // its mean anomaly turns at mu^2 / L'^3 + h^2 d<H1>/dL = n - 3 h^2 (H1 - <H1>) / L + h^2
    // d<H1>/dL; its periapsis at h^2 d<H1>/dG. G is never above L: the difference in G is taken
    // backward, so that a circle's stays a real orbit.
    const double dl = 1e-6 * L, dg = 1e-6 * G;
    const double d_l =
        (mean_verlet_term(mu, L + dl, G) - mean_verlet_term(mu, L - dl, G)) / (2 * dl);
    const double d_g =
        (3 * mean - 4 * mean_verlet_term(mu, L, G - dg) + mean_verlet_term(mu, L, G - 2 * dg)) /
        (2 * dg);
    d.mean_anomaly = h * h * (-3 * (start - mean) / L + d_l);
    d.periapsis = h * h * d_g;
    return d;
}

V3 drifted_position(const KeplerOrbit& orbit, const VerletDrift& drift, double t) {
    // Later in the mean anomaly by drift x t: the position of the time that much further on.
    const V3 x = orbit.position(t + drift.mean_anomaly * t / orbit.mean_motion());
    // The orbit turned about its pole by the periapsis's drift, toward the motion.
    const V3 pole = cross(orbit.position(0), orbit.velocity(0));
    const V3 n = scale(pole, 1 / norm(pole));
    const double g = drift.periapsis * t;
    return add(scale(x, std::cos(g)), scale(cross(n, x), std::sin(g)));
}

double radial_fall_radius(double mu, double r0, double t) {
    // With y = 1 - r / r0, the fall time is sqrt(r0^3 / (2 mu)) (sqrt(y (1 - y)) + asin sqrt y),
    // rising with y from 0; bisection finds the y of time t.
    const double c = std::sqrt(r0 * r0 * r0 / (2 * mu));
    double lo = 0, hi = 1;
    for (int i = 0; i < 200; ++i) {
        const double y = (lo + hi) / 2;
        (c * (std::sqrt(y * (1 - y)) + std::asin(std::sqrt(y))) < t ? lo : hi) = y;
    }
    return r0 * (1 - (lo + hi) / 2);
}

// ---- The free turn ----

void jacobi(double u, double m, double& sn, double& cn, double& dn) {
    double a[32], c[32];
    a[0] = 1;
    double b = std::sqrt(1 - m);
    c[0] = std::sqrt(m);
    int n = 0;
    while (n < 30 && std::fabs(c[n]) > 1e-16) {
        a[n + 1] = (a[n] + b) / 2;
        c[n + 1] = (a[n] - b) / 2;
        b = std::sqrt(a[n] * b);
        ++n;
    }
    double phi = std::ldexp(a[n] * u, n);
    for (int i = n; i > 0; --i) phi = (phi + std::asin(c[i] * std::sin(phi) / a[i])) / 2;
    sn = std::sin(phi);
    cn = std::cos(phi);
    // dn^2 = 1 - m sn^2 = (1 - m) + m cn^2, a sum of two parts that never cancel.
    dn = std::sqrt((1 - m) + m * cn * cn);
}

double elliptic_k(double m) {
    double a = 1, b = std::sqrt(1 - m);
    for (int i = 0; i < 40 && std::fabs(a - b) > 1e-16 * a; ++i) {
        const double next = (a + b) / 2;
        b = std::sqrt(a * b);
        a = next;
    }
    return PI / (2 * a);
}

namespace {
// Carlson's symmetric integral R_F(x, y, z), by its duplication theorem.
double carlson_rf(double x, double y, double z) {
    for (int i = 0; i < 40; ++i) {
        const double l = std::sqrt(x * y) + std::sqrt(y * z) + std::sqrt(z * x);
        x = (x + l) / 4;
        y = (y + l) / 4;
        z = (z + l) / 4;
    }
    const double mean = (x + y + z) / 3;
    const double dx = 1 - x / mean, dy = 1 - y / mean, dz = -dx - dy;
    const double e2 = dx * dy - dz * dz, e3 = dx * dy * dz;
    return (1 - e2 / 10 + e3 / 14 + e2 * e2 / 24 - 3 * e2 * e3 / 44) / std::sqrt(mean);
}
}  // namespace

double elliptic_f(double phi, double m) {
    // F(j pi + psi) = 2 j K + F(psi), psi within a quarter turn of 0.
    const double j = std::round(phi / PI), psi = phi - j * PI;
    const double s = std::sin(psi), c = std::cos(psi);
    return 2 * j * elliptic_k(m) + s * carlson_rf(c * c, 1 - m * s * s, 1);
}

FreeRotation::FreeRotation(const V3& moments, const V3& w0) {
    double e2 = 0;
    for (int i = 0; i < 3; ++i) {
        e2 += moments[i] * w0[i] * w0[i];
        momentum2_ += moments[i] * moments[i] * w0[i] * w0[i];
    }
    energy_ = e2 / 2;
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int a, int b) { return moments[a] < moments[b]; });
    const bool about_largest = momentum2_ > e2 * moments[order[1]];
    dn_axis_ = about_largest ? order[2] : order[0];
    sn_axis_ = order[1];
    cn_axis_ = about_largest ? order[0] : order[2];
    const double ip = moments[dn_axis_], iq = moments[sn_axis_], ir = moments[cn_axis_];
    const double m2 = momentum2_;
    amplitude_[dn_axis_] = std::sqrt((m2 - e2 * ir) / (ip * (ip - ir)));
    amplitude_[sn_axis_] = std::sqrt((e2 * ip - m2) / (iq * (ip - iq)));
    amplitude_[cn_axis_] = std::sqrt((e2 * ip - m2) / (ir * (ip - ir)));
    if (w0[dn_axis_] < 0) amplitude_[dn_axis_] = -amplitude_[dn_axis_];
    lambda_ = std::sqrt((ip - iq) * (m2 - e2 * ir) / (ip * iq * ir));
    m_ = (iq - ir) * (e2 * ip - m2) / ((ip - iq) * (m2 - e2 * ir));
    const double phi0 =
        std::atan2(w0[sn_axis_] / amplitude_[sn_axis_], w0[cn_axis_] / amplitude_[cn_axis_]);
    tau0_ = elliptic_f(phi0, m_);
    // The way tau runs: that in which the rates change as Euler's equations I w' = (I w) x w
    // have them at the start, on the rate that changes fastest.
    const V3 euler = {(moments[1] - moments[2]) * w0[1] * w0[2] / moments[0],
                      (moments[2] - moments[0]) * w0[2] * w0[0] / moments[1],
                      (moments[0] - moments[1]) * w0[0] * w0[1] / moments[2]};
    direction_ = 1;
    const V3 forward = rate_change(0);
    int fastest = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(forward[i]) > std::fabs(forward[fastest])) fastest = i;
    if (forward[fastest] * euler[fastest] < 0) direction_ = -1;
}

V3 FreeRotation::rate(double t) const {
    double sn, cn, dn;
    jacobi(tau0_ + direction_ * lambda_ * t, m_, sn, cn, dn);
    V3 w{};
    w[dn_axis_] = amplitude_[dn_axis_] * dn;
    w[sn_axis_] = amplitude_[sn_axis_] * sn;
    w[cn_axis_] = amplitude_[cn_axis_] * cn;
    return w;
}

V3 FreeRotation::rate_change(double t) const {
    double sn, cn, dn;
    jacobi(tau0_ + direction_ * lambda_ * t, m_, sn, cn, dn);
    const double k = direction_ * lambda_;
    V3 w{};
    w[dn_axis_] = -amplitude_[dn_axis_] * m_ * sn * cn * k;
    w[sn_axis_] = amplitude_[sn_axis_] * cn * dn * k;
    w[cn_axis_] = -amplitude_[cn_axis_] * sn * dn * k;
    return w;
}

double FreeRotation::momentum() const {
    return std::sqrt(momentum2_);
}

double FreeRotation::wobble_squared() const {
    return amplitude_[sn_axis_] * amplitude_[sn_axis_] +
           amplitude_[cn_axis_] * amplitude_[cn_axis_];
}

double FreeRotation::quarter_period() const {
    return elliptic_k(m_) / lambda_;
}

// ---- The US Standard Atmosphere 1976 ----

namespace {
// Its defining constants (NOAA-S/T 76-1562): g0, R*, the sea-level molecular weight M0, the
// radius r0 of the geopotential height H = r0 z / (r0 + z), the sea-level temperature and
// pressure; its layers as the geopotential height of each base (m) and the lapse rate of the
// molecular-scale temperature there (K/m).
constexpr double G0 = 9.80665, R_STAR = 8314.32, M0 = 28.9644, R0 = 6356766, GAMMA = 1.4;
struct Layer {
    double base, lapse;
};
constexpr Layer LAYERS[] = {{0, -6.5e-3}, {11000, 0},       {20000, 1e-3}, {32000, 2.8e-3},
                            {47000, 0},   {51000, -2.8e-3}, {71000, -2e-3}};
constexpr int COUNT = sizeof LAYERS / sizeof LAYERS[0];

// The layer of geopotential height `h` and the temperature and pressure at its base.
int layer_of(double h, double& t_base, double& p_base) {
    t_base = 288.15;
    p_base = 101325;
    int i = 0;
    for (; i + 1 < COUNT && h >= LAYERS[i + 1].base; ++i) {
        const double span = LAYERS[i + 1].base - LAYERS[i].base, lapse = LAYERS[i].lapse;
        if (lapse == 0) {
            p_base *= std::exp(-G0 * M0 * span / (R_STAR * t_base));
        } else {
            const double top = t_base + lapse * span;
            p_base *= std::pow(t_base / top, G0 * M0 / (R_STAR * lapse));
            t_base = top;
        }
    }
    return i;
}
}  // namespace

StandardAir us1976(double z) {
    const double h = R0 * z / (R0 + z);
    double t, p;
    const int i = layer_of(h, t, p);
    const double lapse = LAYERS[i].lapse, dh = h - LAYERS[i].base;
    StandardAir air{};
    if (lapse == 0) {
        air.temperature = t;
        air.pressure = p * std::exp(-G0 * M0 * dh / (R_STAR * t));
    } else {
        air.temperature = t + lapse * dh;
        air.pressure = p * std::pow(t / air.temperature, G0 * M0 / (R_STAR * lapse));
    }
    air.density = air.pressure * M0 / (R_STAR * air.temperature);
    air.sound_speed = std::sqrt(GAMMA * R_STAR * air.temperature / M0);
    return air;
}

double us1976_density_scale_height(double z) {
    // ln rho = ln p - ln T + const: d/dH = -g0 M0 / (R* T) - L / T, and dH/dz = (r0 / (r0 + z))^2.
    const double h = R0 * z / (R0 + z);
    double t, p;
    const int i = layer_of(h, t, p);
    const double temperature = t + LAYERS[i].lapse * (h - LAYERS[i].base);
    const double per_h = G0 * M0 / (R_STAR * temperature) + LAYERS[i].lapse / temperature;
    const double k = R0 / (R0 + z);
    return 1 / (per_h * k * k);
}

// ---- Ground contact ----

Rebound rebound(double g, double speed, double sink, double zeta) {
    // y = x - sink from the balance of the spring and the weight: y'' = -omega^2 y - 2 zeta omega
    // y', y(0) = -sink, y'(0) = speed.
    const double w = std::sqrt(g / sink), wd = w * std::sqrt(1 - zeta * zeta);
    const double a = -sink, b = (speed + zeta * w * a) / wd;
    auto y = [&](double t) {
        return std::exp(-zeta * w * t) * (a * std::cos(wd * t) + b * std::sin(wd * t));
    };
    auto yd = [&](double t) {
        return std::exp(-zeta * w * t) * ((wd * b - zeta * w * a) * std::cos(wd * t) -
                                          (zeta * w * b + wd * a) * std::sin(wd * t));
    };
    auto push = [&](double t) { return w * w * (y(t) + sink) + 2 * zeta * w * yd(t); };
    const double step = 1e-4 / w;
    double t = step;
    while (push(t) > 0 && t < 100 / w) t += step;
    double lo = t - step, hi = t;
    for (int i = 0; i < 80; ++i) (push((lo + hi) / 2) > 0 ? lo : hi) = (lo + hi) / 2;
    const double ts = lo, depth = y(ts) + sink, down = yd(ts);
    Rebound r{};
    const double u2 = down * down - 2 * g * depth;
    if (!(down < 0) || !(u2 > 0)) {
        r.liftoff = INFINITY;
        return r;
    }
    r.speed = std::sqrt(u2);
    // depth + down t + g t^2 / 2 = 0 at the first root.
    r.liftoff = ts + (-down - r.speed) / g;
    return r;
}

double tip_time(double phi0, double phi1, double w0, double inertia, double mass, double g,
                double arm) {
    const double c = 2 * mass * g * arm / inertia;
    constexpr int N = 200000;
    const double d = (phi1 - phi0) / N;
    double sum = 0;
    for (int i = 0; i < N; ++i) {
        const double phi = phi0 + (i + 0.5) * d;
        sum += d / std::sqrt(w0 * w0 + c * (std::cos(phi0) - std::cos(phi)));
    }
    return sum;
}

}  // namespace vek2valid
