// A frame of serve's stream: the world as it stands between two steps, as one line of JSON.
#pragma once

#include <string>

#include "sim/core/world.h"

namespace vek2sim {

/// The frame: time, pause, speed, focus, HUD and debug lines, the open input box, and every
/// vessel that is not deleted (sim/app/vessel_json.h, write_vessel_state). A module's text that
/// is not UTF-8 is written with replacement characters, not dropped.
std::string snapshot(World& world, bool paused, double speed);

}  // namespace vek2sim
