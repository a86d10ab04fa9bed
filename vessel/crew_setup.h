// VEK2's values for the crew system: the airlock box, the seats, where a member steps out on
// EVA, and the welcome text. The crew library serves any vessel; these belong to this one.
#pragma once

#include "host/types.h"

namespace vek2_crew {

/// The airlock box in the vessel frame, metres: x from -7 to 4, y from -5 to 3, z from -10 to
/// 10. The ramp key opens and closes the airlock with this same box.
struct AirlockBox {
    float x1, x2, y1, y2, z1, z2;
};
constexpr AirlockBox AIRLOCK_BOX = {-7.0f, 4.0f, -5.0f, 3.0f, -10.0f, 10.0f};

/// Airlock states as the crew manager takes them.
constexpr int AIRLOCK_CLOSED = 0;
constexpr int AIRLOCK_OPEN = 1;

/// Seats aboard; the info key counts free seats from this number.
constexpr int SEATS = 15;

/// Where a member leaving on EVA appears, vessel frame (m), with the vessel's own orientation.
constexpr VECTOR3 EVA_POSITION = _V(-2.0, 1.176, -1.0);
constexpr VECTOR3 EVA_ROTATION = _V(0, 0, 0);

/// Posted on the HUD line at the end of class set-up.
constexpr const char* WELCOME_TEXT =
    "Welcome aboard ! E=EVA 1,2=select UMmu D=Open/Close airlock S=info M=add crew";

/// The name the add-on check shows on the debug line.
constexpr const char* ADDON_USER_NAME = "VEK2";

/// The suit mesh that the C key gives every member who leaves from then on.
constexpr const char* SUIT_MESH = "mmu";

}  // namespace vek2_crew
