// The definitions of the SDK that modules bind to (host/'s VESSEL, VESSEL2 and oapi functions),
// over the current world. The sdk room's chief header: sdk/ includes formats/ and core/, never
// app/.
#pragma once

#include "host/sdk.h"
#include "sim/core/world.h"

namespace vek2sim {

/// The host record behind an SDK handle, or null.
inline Vessel* vessel_of(OBJHANDLE h) {
    World* w = World::current();
    return w ? w->find(h) : nullptr;
}

/// The instance handle that the module attached last handed to InitLib, or null.
HINSTANCE last_init_lib();

}  // namespace vek2sim
