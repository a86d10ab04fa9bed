// What the air does to one vessel, for the motion's integrator: the forces of the flow on its
// hull, airfoils and control surfaces, and the drag against its turning.
#pragma once

#include "host/types.h"
#include "sim/core/bodies.h"
#include "sim/core/vessel.h"

namespace vek2sim {

/// The air's forces on `v` moving at `air` (its velocity through the air, vessel frame, m/s) in
/// the air `at`, added to `force` and `torque` (vessel frame, about its origin).
void add_air_forces(const Vessel& v, const VECTOR3& air, const AirState& at, VECTOR3& force,
                    VECTOR3& torque);

/// The torque of the air against a vessel turning at `w` (rad/s, vessel frame, relative to the
/// air) where the density is `rho`, N m: about each axis -1/2 rho k w |w| size^5, k the vessel's
/// rotational drag coefficient for that axis, as for a body of length `size` whose ends sweep
/// through the air at w x size.
VECTOR3 rotational_drag(const Vessel& v, const VECTOR3& w, double rho);

}  // namespace vek2sim
