// What the user does to the world between steps: a key press for the focus vessel, an answer
// to the input box. (Held thrust is delivered by the step itself: World::hold_thrust.)
#pragma once

#include <string>

#include "sim/core/world.h"

namespace vek2sim {

/// A buffered key press for the focus vessel (the key goes down, then up); the module's answer
/// to the press, 0 when there is no focus vessel.
int press_key(World& world, unsigned key, bool shift, bool ctrl);
/// Answers the open input box with `text` through its callback, as the vessel that opened it;
/// vessels that the callback deleted are removed afterwards.
BoxAnswer answer_input_box(World& world, const std::string& text);

}  // namespace vek2sim
