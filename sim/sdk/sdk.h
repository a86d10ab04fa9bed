// The definitions of the SDK that modules bind to (host/'s VESSEL, VESSEL2 and oapi functions),
// over the current world. The sdk room's chief header: sdk/ includes formats/ and core/, never
// app/.
#pragma once

#include <string>

#include "host/sdk.h"
#include "sim/core/text.h"
#include "sim/core/world.h"

namespace vek2sim {

/// The host record behind an SDK handle, or null.
inline Vessel* vessel_of(OBJHANDLE h) {
    World* w = World::current();
    return w ? w->find(h) : nullptr;
}

/// The record that a VESSEL object was bound to when it was made (its `host_`).
inline Vessel* host_record(void* host) {
    return static_cast<Vessel*>(host);
}

/// A vector as the event log writes an argument: "(x, y, z)".
inline std::string vector_text(const VECTOR3& v) {
    return format("(%g, %g, %g)", v.x, v.y, v.z);
}

/// The instance handle that the module attached last handed to InitLib, or null.
HINSTANCE last_init_lib();

}  // namespace vek2sim
