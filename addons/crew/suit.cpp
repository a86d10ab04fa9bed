#include "addons/crew/suit.h"

#include <algorithm>
#include <cmath>

namespace ummu {

namespace {

constexpr double TWO_PI = 2 * 3.14159265358979323846;

// An angle brought into [lo, lo + 2 pi).
double wrapped(double angle, double lo) {
    const double a = std::fmod(angle - lo, TWO_PI);
    return (a < 0 ? a + TWO_PI : a) + lo;
}

struct Vec {
    double x, y, z;
};
Vec operator*(const Vec& a, double k) {
    return {a.x * k, a.y * k, a.z * k};
}
Vec operator+(const Vec& a, const Vec& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
double dot(const Vec& a, const Vec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

}  // namespace

const SuitKey* suit_key(unsigned key) {
    for (const SuitKey& k : SUIT_KEYS)
        if (k.key == key) return &k;
    return nullptr;
}

const char* key_name(SuitAction action) {
    for (const SuitKey& k : SUIT_KEYS)
        if (k.action == action) return k.name;
    return "";
}

void apply(Controls& c, SuitAction action, bool standing) {
    switch (action) {
        case SuitAction::WALK_ON:
            if (standing) c.walk = std::min(c.walk + 1, 1);
            break;
        case SuitAction::WALK_BACK:
            if (standing) c.walk = std::max(c.walk - 1, -1);
            break;
        case SuitAction::TURN_LEFT:
            if (standing) c.turn = std::max(c.turn - 1, -1);
            break;
        case SuitAction::TURN_RIGHT:
            if (standing) c.turn = std::min(c.turn + 1, 1);
            break;
        case SuitAction::STOP:
            c.walk = c.turn = 0;
            break;
        case SuitAction::RISE:
            c.jets = Jets::RISE;
            break;
        case SuitAction::HOVER:
            c.jets = Jets::HOVER;
            break;
        case SuitAction::DOWN:
            c.jets = Jets::DOWN;
            break;
    }
}

GroundPlace walk_step(const GroundPlace& from, double radius, double distance, double turn) {
    GroundPlace to = from;
    const double heading = from.heading + turn / 2;
    if (radius > 0 && distance != 0) {
        // On the unit sphere, in axes where the start is at longitude 0: x toward it from the
        // centre at the equator, y east, z north. The walk turns the place about the centre by
        // distance / radius toward the heading, and the heading's direction with it.
        const double sl = std::sin(from.lat), cl = std::cos(from.lat);
        const Vec place{cl, 0, sl}, east{0, 1, 0}, north{-sl, 0, cl};
        const Vec ahead = north * std::cos(heading) + east * std::sin(heading);
        const double angle = distance / radius;
        const Vec p = place * std::cos(angle) + ahead * std::sin(angle);
        const Vec a = ahead * std::cos(angle) + place * -std::sin(angle);
        to.lat = std::asin(std::clamp(p.z, -1.0, 1.0));
        const double dlon = std::atan2(p.y, p.x);
        to.lon = wrapped(from.lon + dlon, -TWO_PI / 2);
        const double s2 = std::sin(to.lat), c2 = std::cos(to.lat);
        const double cd = std::cos(dlon), sd = std::sin(dlon);
        const Vec east2{-sd, cd, 0}, north2{-s2 * cd, -s2 * sd, c2};
        to.heading = std::atan2(dot(a, east2), dot(a, north2)) + turn / 2;
    } else {
        to.heading = heading + turn / 2;
    }
    to.heading = wrapped(to.heading, 0);
    return to;
}

double held_vertical_speed(Jets jets) {
    switch (jets) {
        case Jets::RISE:
            return JET_CLIMB;
        case Jets::DOWN:
            return -JET_SINK;
        default:
            return 0;
    }
}

double JetRegulator::level(double target, double vs, double mass, double max_thrust, double dt) {
    if (!(mass > 0) || !(max_thrust > 0)) return 0;
    // a: the acceleration of the full level. The gap closes at gap / tau, so that
    // d(gap)/dt = -gap / tau - a trim; the trim gathers gap / (4 a tau^2), which makes the pair
    // critically damped: s^2 + s / tau + 1 / (4 tau^2) = (s + 1 / (2 tau))^2. A step longer than
    // the response closes the gap within the step and no more.
    const double a = max_thrust / mass;
    const double tau = std::max(JET_RESPONSE, dt);
    const double gap = target - vs;
    const double wanted = MOON_GRAVITY / a + trim + gap / (a * tau);
    const double level = std::clamp(wanted, 0.0, 1.0);
    // The trim holds still while the level is at an end that the gap pushes beyond.
    if (!(wanted > 1 && gap > 0) && !(wanted < 0 && gap < 0) && dt > 0)
        trim += gap * dt / (4 * a * tau * tau);
    return level;
}

}  // namespace ummu
