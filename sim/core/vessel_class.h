// Vessel classes as the world makes vessels of them: the module that defines a class, its two
// entry points, what a class without a module is made of, and where the world gets a class from
// by name (a ClassSource, which reads the class's configuration and loads its module;
// formats/class_config.h is the simulator's).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/platform/platform.h"
#include "host/sdk.h"
#include "sim/core/error.h"
#include "sim/core/vessel_def.h"

namespace vek2sim {

using OvcInitFunc = VESSEL* (*)(OBJHANDLE hVessel, int flight_model);
using OvcExitFunc = void (*)(VESSEL* vessel);

/// A loaded vessel module and the two entry points through which vessels are made and deleted.
struct VesselModule {
    std::string name;
    platform::ModuleHandle handle = nullptr;  ///< null for a module linked into the simulator
    OvcInitFunc init = nullptr;
    OvcExitFunc exit = nullptr;
};

/// A thruster of a class that its configuration file defines alone.
struct FileThruster {
    THGROUP_TYPE group = THGROUP_MAIN;  ///< the group it is part of
    VECTOR3 pos{};                      ///< vessel frame, m
    VECTOR3 dir{};                      ///< the way it pushes the vessel, vessel frame, unit
    double max_thrust = 0;              ///< N
    double isp = 0;                     ///< exhaust velocity, m/s
};

/// What the configuration file of a class without a module defines: the figures that a module
/// hands the simulator at class set-up. The reader (formats/class_config.cpp) fills every field,
/// with its default where the file leaves it out.
struct FileClassDef {
    double mass = 0;              ///< empty mass, kg
    double size = 1;              ///< mean radius, m
    VECTOR3 pmi{};                ///< principal moments of inertia per unit mass, m^2
    double cw[4] = {};            ///< drag coefficients: forward, backward, lateral, vertical
    VECTOR3 cross_sections{};     ///< m^2, projected on the yz, xz and xy planes
    VECTOR3 rot_drag{};           ///< rotational drag coefficients about x, y, z
    double static_friction = 0;   ///< both directions
    double sliding_friction = 0;  ///< both directions, at most the static one
    VECTOR3 touchdown[3] = {};    ///< vessel frame, m
    double tank = 0;              ///< the one tank's maximum mass, kg; 0 for no tank
    std::vector<FileThruster> thrusters;  ///< in file order, each fed from the tank
};

/// A vessel class as its configuration file describes it.
struct VesselClass {
    std::string name;
    std::string cfg_file;  ///< host name of the configuration file
    /// The module that makes its vessels; for a class without a module, the simulator's own
    /// stand-in with the same two entry points (a module without a name or a library).
    VesselModule* module = nullptr;
    /// The class's figures when its file defines it alone, without a module.
    std::optional<FileClassDef> file;
    /// Scenario keys that the class's module reads itself: the simulator passes over them
    /// without a warning when the module hands them on.
    std::vector<std::string> scenario_keys;
    /// The class's docking ports, which every vessel of the class gets.
    std::vector<DockPort> dock_ports;
    /// What its vessels' set-up made alike, kept once for all of them: filled by the first
    /// vessel's set-up calls and read by the later ones'. A vessel refers to it for its life, so
    /// a class lives as long as any vessel of it.
    mutable ClassDefinition shared;
};

/// Where the world gets the classes it makes vessels of.
class ClassSource {
public:
    /// The class of that name, ready to make vessels of; null with the reason in `error` when
    /// there is no such class or it cannot be made ready. A class stays valid while its source
    /// lives.
    virtual const VesselClass* load(const std::string& class_name, Error& error) = 0;

protected:
    ~ClassSource() = default;
};

}  // namespace vek2sim
