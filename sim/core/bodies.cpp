/*
 * Looks bodies up in their table and turns vectors and matrices between a body's own axes and the
 * global ones. The four conversions share the cosine and sine cached in the body and call
 * fresh_spin before reading them, which runs set_spin only if the clock has moved; a const Body
 * may therefore be written to. The spin rate and ground velocity come from the period alone.
 */
#include "sim/core/bodies.h"

#include <cmath>

#include "sim/core/constants.h"
#include "sim/core/text.h"

namespace vek2sim {

const Body* BodyTable::named(std::string_view name) const {
    for (const auto& b : bodies_)
        if (iequals(b->name, name)) return b.get();
    return nullptr;
}

const Body* BodyTable::of(OBJHANDLE h) const {
    for (const auto& b : bodies_)
        if (b->handle == h) return b.get();
    return nullptr;
}

double spin_rate(const Body& body) {
    return body.rotation_period > 0 ? 2 * PI / body.rotation_period : 0.0;
}

void set_spin(const Body& body, double t) {
    // Taken modulo a turn in whole periods, so that a long flight keeps the angle's digits.
    const double period = body.rotation_period;
    // With a period of 100 s, t = 250 leaves 50 s, half a turn; a period of 0 keeps the angle at
    // 0.
    const double turned = period > 0 ? std::fmod(t, period) / period : 0.0;
    body.spin = 2 * PI * turned;
    body.spin_cos = std::cos(body.spin);
    body.spin_sin = std::sin(body.spin);
    // fresh_spin compares this with the clock, so it must record the time that the angle belongs
    // to.
    body.spin_time = t;
}

VECTOR3 to_global_axes(const Body& body, const VECTOR3& own) {
    fresh_spin(body);
    const double c = body.spin_cos, s = body.spin_sin;
    // After a quarter turn (c = 0, s = 1) own +x comes out as global +z.
    return _V(c * own.x - s * own.z, own.y, s * own.x + c * own.z);
}

VECTOR3 to_body_axes(const Body& body, const VECTOR3& global) {
    fresh_spin(body);
    const double c = body.spin_cos, s = body.spin_sin;
    return _V(c * global.x + s * global.z, global.y, -s * global.x + c * global.z);
}

MATRIX3 global_axes(const Body& body, const MATRIX3& own) {
    fresh_spin(body);
    const double c = body.spin_cos, s = body.spin_sin;
    const double* m = own.data;
    // Turns each column as to_global_axes turns a vector: rows 0 and 2 mix, the y row stays.
    return _M(c * m[0] - s * m[6], c * m[1] - s * m[7], c * m[2] - s * m[8],  //
              m[3], m[4], m[5],                                               //
              s * m[0] + c * m[6], s * m[1] + c * m[7], s * m[2] + c * m[8]);
}

MATRIX3 body_axes(const Body& body, const MATRIX3& global) {
    fresh_spin(body);
    const double c = body.spin_cos, s = body.spin_sin;
    const double* m = global.data;
    // The opposite signs of s make this the inverse of global_axes at the same spin.
    return _M(c * m[0] + s * m[6], c * m[1] + s * m[7], c * m[2] + s * m[8],  //
              m[3], m[4], m[5],                                               //
              -s * m[0] + c * m[6], -s * m[1] + c * m[7], -s * m[2] + c * m[8]);
}

VECTOR3 spin_vector(const Body& body) {
    // w x r for w = (0, -rate, 0) is (-rate r.z, 0, rate r.x), the ground's velocity below.
    return _V(0, -spin_rate(body), 0);
}

VECTOR3 ground_velocity(const Body& body, const VECTOR3& r) {
    const double w = spin_rate(body);
    return _V(-w * r.z, 0, w * r.x);
}

}  // namespace vek2sim
