// The meshes of VEK2 and of the crew vessel, laid out from the animation catalogue and from
// what each vessel handed the host at class set-up; nothing here is drawn by hand.
#pragma once

#include <string>
#include <vector>

#include "sim/core/vessel_def.h"
#include "tools/meshes/gltf.h"

namespace meshes {

/// VEK2's main, pads-on and pads-off meshes, in the order and under the names with which its
/// class set-up added them to `vek2` (the host's record of a VEK2 after class set-up).
std::vector<Mesh> vek2_meshes(const vek2sim::VesselDefinition& vek2);

/// The crew vessel in the suit `name` (a mesh name of the crew's function-code table), sized
/// by its class set-up in `ummu`; `suit` picks the suit's colour.
Mesh crew_mesh(const vek2sim::VesselDefinition& ummu, const std::string& name, int suit);

}  // namespace meshes
