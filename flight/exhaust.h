// The look of VEK2's exhaust: the particle stream of the main engine's ten exhausts, and of the
// four streams under the extended gear, which differ only in their texture.
#pragma once

#include "host/types.h"

namespace flight {

// clang-format off
inline constexpr PARTICLESTREAMSPEC EXHAUST_LOOK = {
    0,                              // flags
    4.0,                            // particle size at creation, m
    10.0,                           // creation rate, per second
    10.0,                           // emission velocity, m/s
    2.0,                            // velocity spread
    0.4,                            // lifetime, s
    2.0,                            // growth rate, m/s
    0.1,                            // slow-down in atmosphere
    PARTICLESTREAMSPEC::DIFFUSE,    // lighting
    PARTICLESTREAMSPEC::LVL_SQRT,   // level map: square root of the level
    0.0, 1.0,                       // level min, max
    PARTICLESTREAMSPEC::ATM_PLOG,   // atmosphere map: logarithmic
    0.01, 1.0,                      // atmosphere min, max
    nullptr,                        // texture: the simulator's default particle texture
};
// clang-format on

}  // namespace flight
