#include "sim/core/place.h"

#include <cmath>

#include "sim/core/docking.h"
#include "sim/core/vecmath.h"

namespace vek2sim {

void place(World& world, Vessel& v, const Vessel& ref, const VECTOR3& point) {
    if (docked_together(world, v, ref)) return;
    const MATRIX3 R = global_rotation(ref);
    const VECTOR3 rel = add(relative_position(ref), mul(R, point));
    v.body = ref.body;
    // A landed ref stands upright: the point's y is its height above ref's origin, whose own
    // height above the ground is ref's touchdown height. A point no higher than v would stand
    // puts v on the ground; a point above that (an airlock up in the hull) puts v there, at rest.
    if (ref.status == LANDED && point.y + touchdown_height(ref) <= touchdown_height(v)) {
        const double r = length(rel);
        v.status = LANDED;
        v.longitude = std::atan2(rel.z, rel.x);
        v.latitude = r > 0 ? std::asin(rel.y / r) : 0.0;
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
    // The vessels docked to v go with it.
    DockedSet set;
    collect_docked_set(world, v, set);
    if (set.members.size() > 1) hold_together(set, 0);
}

}  // namespace vek2sim
