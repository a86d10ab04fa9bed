// VEK2's class set-up: the whole physical definition handed to the simulator, and the record of
// the handles that the vessel keeps of what the simulator made for it.
#pragma once

#include "host/vessel.h"

namespace flight {

/// Number of attitude thrusters, th_rcs[0] to th_rcs[19].
constexpr int RCS_COUNT = 20;

/// What class set-up hands back: the handles of the tank, the thrusters and the pad meshes.
/// The simulator owns what they name; they stay valid for the vessel's life.
struct Vek2Handles {
    PROPELLANT_HANDLE ph_main = nullptr;     ///< the single propellant tank
    THRUSTER_HANDLE th_main = nullptr;       ///< main engine
    THRUSTER_HANDLE th_retro = nullptr;      ///< retro engine
    THRUSTER_HANDLE th_hover = nullptr;      ///< hover engine
    THRUSTER_HANDLE th_rcs[RCS_COUNT] = {};  ///< attitude thrusters, in creation order
    unsigned mesh_pads_on = 1;               ///< mesh shown while the engines are armed
    unsigned mesh_pads_off = 2;              ///< mesh shown while the engines are not armed
};

/// Hands the simulator the vessel's physical definition (size, mass, drag, meshes, tank,
/// thrusters and their groups, exhaust streams, airfoils, control surfaces) in that order, and
/// keeps the handles it gets back in `handles`. The class configuration is not read.
void set_class_caps(VESSEL& vessel, Vek2Handles& handles);

}  // namespace flight
