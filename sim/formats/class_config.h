// Vessel classes and the modules that define them. A class CLASS is described by the file
// "config\vessels\CLASS.cfg" of the simulator folder, "KEY = VALUE" lines ('#' or ';' starts a
// comment line):
//
//   module = NAME        the module, the shared library "modules\NAME.dll", loaded once and kept
//                        until the registry goes
//   keys = K1 K2 ...     scenario keys that the module reads itself
//   dock = PX PY PZ DX DY DZ RX RY RZ
//                        a docking port, one line each, numbered 0, 1, ... in their order: where
//                        two ports meet, the approach direction (out of the vessel) and the
//                        rotation reference, in the vessel frame, metres; the direction is made a
//                        unit vector, the rotation reference a unit vector at right angles to it
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/sdk.h"
#include "host/platform/platform.h"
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

/// A vessel class as its configuration file describes it.
struct VesselClass {
    std::string name;
    std::string cfg_file;           ///< host name of the configuration file
    VesselModule* module = nullptr;
    /// Scenario keys that the class's module reads itself: the simulator passes over them
    /// without a warning when the module hands them on.
    std::vector<std::string> scenario_keys;
    /// The class's docking ports, which every vessel of the class gets.
    std::vector<DockPort> dock_ports;
};

class ClassRegistry {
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
    /// null with the reason in `error` when the class is unknown or its module does not load.
    const VesselClass* find(const std::string& class_name, std::string& error);

private:
    VesselModule* module(const std::string& name, const std::string& where, std::string& error);

    std::map<std::string, std::unique_ptr<VesselModule>> modules_;
    std::map<std::string, std::unique_ptr<VesselClass>> classes_;
};

/// The instance handle that the module attached last handed to InitLib, or null.
HINSTANCE last_init_lib();

/// True for a name that can stand for a file of its own: letters, digits, '_', '-', '.', and
/// not "." or "..". Class and module names become file names, so nothing else is let through.
bool is_plain_file_name(const std::string& name);

}  // namespace vek2sim
