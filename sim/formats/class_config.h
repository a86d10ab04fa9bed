// Vessel classes and the modules that define them. A class CLASS is described by the file
// "config\vessels\CLASS.cfg" of the simulator folder, "KEY = VALUE" lines ('#' or ';' starts a
// comment line; keys ignore ASCII case):
//
//   module = NAME        the module, the shared library "modules\NAME.dll", loaded once and kept
//                        until the registry goes
//   keys = K1 K2 ...     scenario keys that the module reads itself
//   dock = PX PY PZ DX DY DZ RX RY RZ
//                        a docking port, one line each, numbered 0, 1, ... in their order: where
//                        two ports meet, the approach direction (out of the vessel) and the
//                        rotation reference, in the vessel frame, metres; the direction is made a
//                        unit vector, the rotation reference a unit vector at right angles to it
//
// A module's class takes its figures from its module, and the reader passes over every other
// key (a class file may carry keys of other hosts). A file without a "module" line defines the
// class alone, the simulator's own vessel taking the module's place, with these keys, each at
// most once but "thruster" (SI units; the default when the key is left out after the colon):
//
//   mass = KG            empty mass, more than 0: no default, the one key such a class needs
//   size = M             mean radius, more than 0: 1
//   pmi = X Y Z          principal moments of inertia per unit mass, m^2, each more than 0:
//                        0.4 size^2 each, a solid ball of radius size
//   cw = ZPOS ZNEG X Y   drag coefficients forward, backward, lateral, vertical, 0 or more: 0
//                        each, no drag
//   cross_sections = X Y Z   m^2 projected on the yz, xz and xy planes, 0 or more: pi size^2
//                        each, the ball's silhouette
//   rot_drag = X Y Z     rotational drag coefficients, 0 or more: 0 each
//   friction = STATIC SLIDING   friction coefficients of the touchdown points, both directions
//                        alike, 0 or more, STATIC at least SLIDING: 0.5 0.5, a dry rough contact
//                        that holds the vessel on a slope of up to atan 0.5 = 26.6 degrees
//   touchdown = X1 Y1 Z1 X2 Y2 Z2 X3 Y3 Z3   three points, vessel frame, m: a triangle size
//                        below the centre, (0, -size, size/2), (-size/2, -size, -size/2) and
//                        (size/2, -size, -size/2), which stands the vessel upright on the ground
//   tank = KG            one propellant tank of that maximum mass, more than 0, full at the
//                        start, efficiency 1: none
//   thruster = GROUP PX PY PZ DX DY DZ MAXTHRUST ISP
//                        a thruster, any number of lines, made in their order: part of GROUP
//                        (a group name of the script's "thrust": main, retro, hover, pitchup,
//                        ...), at P pushing along D (vessel frame; D made a unit vector, not
//                        0), MAXTHRUST N more than 0, ISP the exhaust velocity in m/s more than
//                        0; fed from the tank, which the class must have
//
// A bad value is an error naming the file and line. A key that such a class does not read is
// passed over, as the reader passes over the keys a module's class does not use, but with a
// warning naming the file and line, for it is most likely a figure misspelt and lost.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/core/vessel_class.h"

namespace vek2sim {

/// The entry points of the simulator's own vessel, which every class without a module is made of,
/// as a module exports ovcInit and ovcExit: the vessel's class set-up hands the simulator its
/// class's figures (VesselClass::file) through the SDK's operations, so it is defined with them,
/// in sdk/file_vessel.cpp.
VESSEL* file_vessel_init(OBJHANDLE hVessel, int flight_model);
void file_vessel_exit(VESSEL* vessel);

/// The simulator's classes: each read from its configuration file, and its module loaded, on
/// first use.
class ClassRegistry : public ClassSource {
public:
    ClassRegistry() = default;
    ClassRegistry(const ClassRegistry&) = delete;
    ClassRegistry& operator=(const ClassRegistry&) = delete;
    /// Unloads every module that it loaded.
    ~ClassRegistry();

    /// Makes a module linked into the program available under `name`, so that a class whose
    /// configuration names it needs no shared library (tests link the vessel code this way).
    void add_builtin_module(const std::string& name, OvcInitFunc init, OvcExitFunc exit);

    /// The class of that name, reading its configuration and loading its module on first use;
    /// null with the reason in `error` when the class is unknown, its file holds a bad line or
    /// its module does not load.
    const VesselClass* load(const std::string& class_name, Error& error) override;

private:
    VesselModule* module(const std::string& name, const std::string& file, int line, Error& error);

    std::map<std::string, std::unique_ptr<VesselModule>> modules_;
    /// The stand-in module of every class without a module: the simulator's own vessel.
    VesselModule file_module_{"", nullptr, file_vessel_init, file_vessel_exit};
    std::map<std::string, std::unique_ptr<VesselClass>> classes_;
};

/// True for a name that can stand for a file of its own: letters, digits, '_', '-', '.', and
/// not "." or "..". Class and module names become file names, so nothing else is let through.
bool is_plain_file_name(const std::string& name);

}  // namespace vek2sim
