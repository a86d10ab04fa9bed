// Turns a vessel's animation states into a transform for every mesh group it moves.
//
// A component moves its groups by the share of its transform that its animation's state has
// reached within the component's state range (0 before state0, 1 after state1). A rotation turns
// about its reference point and axis (the axis is normalised here; a zero axis turns nothing) by
// the standard rotation matrix applied to vessel-frame coordinates; a translation shifts. A
// component with a parent is carried along by the parent's whole chain. A group moves with every
// component that lists it and with the parents of those, each counted once (a group listed by a
// parent and by its child takes the parent's transform once, not twice), composed in the order
// in which the components were added: each later one acts in the frame that the earlier ones
// have moved.
#pragma once

#include <map>
#include <utility>

#include "host/types.h"
#include "sim/core/vessel_def.h"

namespace vek2sim {

/// An affine transform p' = R p + t of the vessel frame.
struct Affine {
    MATRIX3 R;
    VECTOR3 t;
};

Affine identity_transform();
/// `outer` after `inner`.
Affine compose(const Affine& outer, const Affine& inner);
VECTOR3 apply(const Affine& a, const VECTOR3& p);

/// Share of a component's transform at animation state `state`, 0 to 1.
double component_share(const AnimationComponent& c, double state);

/// A component's own transform at its animation's present state, without its parents.
Affine component_transform(const VesselDefinition& def, const AnimationComponent& c);

/// Mesh and group index; group WHOLE_MESH stands for a whole mesh.
using MeshGroup = std::pair<UINT, UINT>;
/// The group index of a transform that moves its whole mesh (it lists no groups).
constexpr UINT WHOLE_MESH = static_cast<UINT>(-1);

/// The transform of every mesh group that an animation moves, at the present states.
std::map<MeshGroup, Affine> group_transforms(const VesselDefinition& def);

/// Where point `p` of group `group` of mesh `mesh` is at the present states.
VECTOR3 animated_point(const VesselDefinition& def, UINT mesh, UINT group, const VECTOR3& p);

}  // namespace vek2sim
