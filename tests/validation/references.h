// The closed forms that the validation flights are held to: Kepler's orbit, the radial fall, the
// free turn of a rigid body, the US Standard Atmosphere 1976 below 86 km, the rebound of a damped
// spring that only pushes, and the fall of a body tipping over an edge; with what velocity
// Verlet's own error on a Kepler orbit is. Each is worked out here from its source, never from
// what the simulator prints. Vectors are in whatever frame the caller gives them.
#pragma once

#include <array>

namespace vek2valid {

using V3 = std::array<double, 3>;

double dot(const V3& a, const V3& b);
V3 cross(const V3& a, const V3& b);
double norm(const V3& a);
V3 add(const V3& a, const V3& b);
V3 sub(const V3& a, const V3& b);
V3 scale(const V3& a, double k);

// ---- Kepler's orbit ----

/// The bound orbit of a body about a point mass `mu` (m^3/s^2) from its position `r0` (m) and
/// velocity `v0` (m/s) at time 0: its elements, and where it is at any time by Kepler's equation
/// M = E - e sin E.
class KeplerOrbit {
public:
    KeplerOrbit(double mu, const V3& r0, const V3& v0);
    double semi_major_axis() const { return a_; }
    double eccentricity() const { return e_; }
    double period() const;       ///< s
    double periapsis() const;    ///< distance from the centre, m
    double apoapsis() const;     ///< m
    double mean_motion() const;  ///< rad/s
    /// Position and velocity `t` seconds after the start.
    V3 position(double t) const;
    V3 velocity(double t) const;
    /// The mean anomaly at the start, rad.
    double mean_anomaly_at_start() const { return m0_; }

private:
    double mu_, a_, e_, m0_;
    V3 p_{}, q_{};  // unit vectors toward the periapsis and 90 degrees ahead of it
    double eccentric_anomaly(double t) const;
};

/// The osculating elements of the orbit through `r`, `v` about `mu`: semi-major axis (m),
/// eccentricity, and the mean anomaly (rad, 0 to 2 pi).
struct Osculating {
    double a, e, mean_anomaly;
};
Osculating osculating(double mu, const V3& r, const V3& v);
/// The eccentricity vector (v x (r x v)) / mu - r / |r|, toward the periapsis.
V3 eccentricity_vector(double mu, const V3& r, const V3& v);

/// How far velocity Verlet with steps of `h` seconds drifts from the Kepler orbit of `r0`, `v0`
/// about `mu`, t seconds on: the method keeps the energy H + h^2 H1 with
/// H1 = p.V''(q).p / 12 - |grad V|^2 / 24 (per unit mass, V = -mu / r), so that averaged over the
/// orbit its mean anomaly runs ahead by `mean_anomaly` and its periapsis turns by `periapsis`
/// (both rad, per unit of t, at this h; negative: behind); a circle's longitude lags at
/// n (n h)^2 / 3 (its mean anomaly, the periapsis left at rest). drifted_position says where
/// that puts the flight, short swings of order (omega h)^2 a aside.
struct VerletDrift {
    double mean_anomaly = 0;  ///< rad/s
    double periapsis = 0;     ///< rad/s
};
VerletDrift verlet_drift(double mu, const V3& r0, const V3& v0, double h);
/// Kepler's position `t` seconds on, moved by the drift: the position the Verlet flight is
/// expected at, to the short swings.
V3 drifted_position(const KeplerOrbit& orbit, const VerletDrift& drift, double t);

/// The radius of a body falling straight down from rest at `r0` toward a point mass `mu`, `t`
/// seconds on: t = sqrt(r0^3 / (2 mu)) (sqrt(x (1 - x)) + acos sqrt x), x = r / r0.
double radial_fall_radius(double mu, double r0, double t);

// ---- The free turn of a rigid body ----

/// Jacobi's elliptic functions sn, cn, dn of `u` at the parameter m = k^2 (0 <= m < 1), by the
/// arithmetic-geometric mean (Abramowitz and Stegun, 16.4).
void jacobi(double u, double m, double& sn, double& cn, double& dn);
/// The complete elliptic integral of the first kind K(m), and the incomplete F(phi | m).
double elliptic_k(double m);
double elliptic_f(double phi, double m);

/// A rigid body turning free of torque, its principal moments `moments` (kg m^2, all different)
/// about its x, y, z axes, at the rates `w0` (rad/s) at time 0: Landau and Lifshitz's solution
/// (Mechanics, section 37). Its axes sorted by moment I1 < I2 < I3; where M^2 > 2 E I2 the rate
/// about axis 3 is A3 dn(tau), about 2 A2 sn(tau) and about 1 A1 cn(tau), else 1 and 3 change
/// places; tau = tau0 + s lambda t, its direction s taken from Euler's equations at the start.
class FreeRotation {
public:
    FreeRotation(const V3& moments, const V3& w0);
    V3 rate(double t) const;                   ///< rad/s about x, y, z
    V3 rate_change(double t) const;            ///< rad/s^2
    double energy() const { return energy_; }  ///< J
    double momentum() const;                   ///< |I w|, kg m^2/s
    /// The largest rates the two axes other than the steady one reach, squared: A_sn^2 + A_cn^2.
    double wobble_squared() const;
    double quarter_period() const;  ///< K / lambda, s

private:
    V3 amplitude_{};
    int dn_axis_ = 0, sn_axis_ = 0, cn_axis_ = 0;
    double energy_ = 0, momentum2_ = 0, lambda_ = 0, m_ = 0, tau0_ = 0, direction_ = 1;
};

// ---- The US Standard Atmosphere 1976 ----

/// The standard's air at geometric height `z` (m, 0 to 86 km): molecular-scale temperature (K),
/// pressure (Pa), density (kg/m^3), speed of sound (m/s), from its defining constants and layers.
struct StandardAir {
    double temperature, pressure, density, sound_speed;
};
StandardAir us1976(double z);
/// The height over which its density falls by e at `z`, m: 1 / (-d ln rho / dz).
double us1976_density_scale_height(double z);

// ---- Ground contact ----

/// A body meeting the ground at `speed` (m/s) on a spring that sinks `sink` (m) under its weight
/// in a pull `g` (m/s^2), damped to `zeta` of critical and pushing only: the penetration y obeys
/// y'' = g - omega^2 y - 2 zeta omega y' (omega^2 = g / sink) while omega^2 y + 2 zeta omega y'
/// > 0; it leaves the spring there and rises through the rest of the depth under gravity alone.
struct Rebound {
    double liftoff;  ///< s after the touchdown at which it leaves the ground
    double speed;    ///< m/s up as it leaves; it comes down again at the same speed
};
Rebound rebound(double g, double speed, double sink, double zeta);

/// How long a body takes to tip over an edge from `phi0` to `phi1` (its centre of mass, `arm`
/// metres from the edge, at those angles from the vertical above it), starting at the rate `w0`
/// (rad/s), its moment about the edge `inertia` (kg m^2), its mass `mass`, in a pull `g`:
/// the integral of dphi / w with 1/2 I (w^2 - w0^2) = m g arm (cos phi0 - cos phi).
double tip_time(double phi0, double phi1, double w0, double inertia, double mass, double g,
                double arm);

}  // namespace vek2valid
