// Putting a vessel beside another, as a script's `place` and the crew tests do.
#pragma once

#include <string>

#include "host/types.h"
#include "sim/core/world.h"

namespace vek2sim {

/// Puts `v` (and what is docked to it) at `point`, metres in `ref`'s frame, moving with `ref`.
/// Beside a landed `ref`, a point no higher than `v` stands lands it on the ground there, facing
/// ref's heading; higher up it is put there at rest. Nothing moves when `ref` is docked to `v`.
/// Returns empty, or why the place is refused: a state that the physics' bounds (MAX_DISTANCE,
/// MAX_SPEED, MAX_TURN_RATE) do not hold, for `v` or a vessel docked to it; nothing moves then.
std::string place(World& world, Vessel& v, const Vessel& ref, const VECTOR3& point);

}  // namespace vek2sim
