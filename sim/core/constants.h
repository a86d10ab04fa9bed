// Constants that the simulator's parts share, each defined here once.
#pragma once

#include "host/types.h"

namespace vek2sim {

/// Pi, and radians per degree: scenario files and scripts give angles in degrees, the host
/// keeps them in radians.
constexpr double PI = 3.14159265358979323846;
constexpr double DEG = PI / 180.0;

/// The animation number that stands for "no animation" (a control surface that moves none).
constexpr UINT NO_ANIMATION = static_cast<UINT>(-1);

/// The step length of a run when none is given, seconds of simulation time.
constexpr double DEFAULT_STEP = 0.05;
/// How long a run without a script takes, seconds of simulation time.
constexpr double DEFAULT_RUN_TIME = 10.0;
/// How often telemetry rows are written when nothing else is said, seconds of simulation time.
constexpr double DEFAULT_TELEMETRY_EVERY = 0.1;

}  // namespace vek2sim
