#include "sim/core/place.h"

#include <cmath>
#include <vector>

#include "sim/core/docking.h"
#include "sim/core/geodesy.h"
#include "sim/core/physics.h"
#include "sim/core/text.h"
#include "sim/core/vecmath.h"

namespace vek2sim {

namespace {

// Why a vessel just placed is out of the physics' bounds, in its figures; empty when it is not.
std::string out_of_bounds(const Vessel& m) {
    const char* fault = state_fault(m);
    if (!fault) return {};
    const std::string name = shown(m.name);
    const std::string body = m.body ? shown(m.body->name) : std::string("its body");
    if (std::isfinite(length(m.rpos)) && length(m.rpos) > MAX_DISTANCE)
        return format(
            "%s would be %.9g m from the centre of %s; a vessel may be %g m from it at most",
            name.c_str(), length(m.rpos), body.c_str(), MAX_DISTANCE);
    if (std::isfinite(length(m.rvel)) && length(m.rvel) > MAX_SPEED)
        return format(
            "%s would move at %.9g m/s relative to %s; a vessel may move at %g m/s at most",
            name.c_str(), length(m.rvel), body.c_str(), MAX_SPEED);
    if (std::isfinite(length(m.vrot)) && length(m.vrot) > MAX_TURN_RATE)
        return format("%s would turn at %.4g degrees per second; a vessel may turn at %g at most",
                      name.c_str(), length(m.vrot) / DEG, MAX_TURN_RATE / DEG);
    return name + " would have a " + fault;
}

// Puts a vessel back as flight_state kept it.
void restore(Vessel& m, const FlightState& s) {
    m.body = s.body;
    m.status = static_cast<FlightStatus>(s.status);
    m.longitude = s.longitude;
    m.latitude = s.latitude;
    m.heading = s.heading;
    m.rpos = s.rpos;
    m.rvel = s.rvel;
    m.vrot = s.vrot;
    m.rot = s.rot;
}

}  // namespace

std::string place(World& world, Vessel& v, const Vessel& ref, const VECTOR3& point) {
    if (docked_together(world, v, ref)) return {};
    // The vessels docked to v go with it; each is kept as it was, in case the place is refused.
    DockedSet set;
    collect_docked_set(world, v, set);
    std::vector<FlightState> before;
    for (const Vessel* m : set.members) before.push_back(flight_state(*m));
    const MATRIX3 R = global_rotation(ref);
    const VECTOR3 rel = add(relative_position(ref), mul(R, point));
    v.body = ref.body;
    // A landed ref stands upright: the point's y is its height above ref's origin, whose own
    // height above the ground is ref's touchdown height. A point no higher than v would stand
    // puts v on the ground; a point above that (an airlock up in the hull) puts v there, at rest.
    if (ref.status == LANDED && point.y + touchdown_height(ref) <= touchdown_height(v)) {
        const Geodetic g = geodetic(*ref.body, to_body_axes(*ref.body, rel));
        v.status = LANDED;
        v.longitude = g.lon;
        v.latitude = g.lat;
        v.heading = ref.heading;
        v.rvel = v.vrot = _V(0, 0, 0);
    } else {
        // The point of ref's frame moves with ref's velocity and turns with it: v gets its
        // velocity, so that it stays at the point while ref does not thrust.
        v.status = FLYING;
        v.rpos = rel;
        v.rvel = add(relative_velocity(ref), mul(R, cross(angular_velocity(ref), point)));
        v.rot = R;
        v.vrot = angular_velocity(ref);
    }
    if (set.members.size() > 1) hold_together(set, 0);
    // A state beyond the bounds could not be saved, and the next step would stop it as a fault:
    // such a place is refused, with every vessel of the set where it was.
    for (const Vessel* m : set.members) {
        std::string why = out_of_bounds(*m);
        if (why.empty()) continue;
        for (size_t i = 0; i < set.members.size(); ++i) restore(*set.members[i], before[i]);
        return why;
    }
    return {};
}

}  // namespace vek2sim
