// What the simulator holds for a vessel, as JSON: its class, module and whole definition.
#pragma once

#include <string>

namespace vek2sim {

struct Vessel;

/// The JSON description of a vessel's definition (the fields that "vek2sim inspect" prints).
std::string describe_vessel(const Vessel& v);

}  // namespace vek2sim
