// Putting a vessel beside another, as a script's `place` and the crew tests do.
#pragma once

#include "host/types.h"
#include "sim/core/world.h"

namespace vek2sim {

/// Puts `v` at `point` (metres) in the vessel frame of `ref`, moving with `ref`: in free flight
/// with the velocity of that point of ref's frame, ref's orientation and angular velocity.
/// Beside a landed `ref`, a point no higher above the ground than `v` stands on its touchdown
/// points lands `v` on the ground under (or over) it, facing ref's heading; a point higher up
/// puts `v` there at rest, from where it falls. The vessels docked to `v` go with it; nothing
/// moves when `ref` is one of them (docked_together).
void place(World& world, Vessel& v, const Vessel& ref, const VECTOR3& point);

}  // namespace vek2sim
