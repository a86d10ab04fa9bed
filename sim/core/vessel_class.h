// Vessel classes as the world makes vessels of them: the module that defines a class, its two
// entry points, and where the world gets a class from by name (a ClassSource, which reads the
// class's configuration and loads its module; formats/class_config.h is the simulator's).
#pragma once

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

/// A vessel class as its configuration file describes it.
struct VesselClass {
    std::string name;
    std::string cfg_file;  ///< host name of the configuration file
    VesselModule* module = nullptr;
    /// Scenario keys that the class's module reads itself: the simulator passes over them
    /// without a warning when the module hands them on.
    std::vector<std::string> scenario_keys;
    /// The class's docking ports, which every vessel of the class gets.
    std::vector<DockPort> dock_ports;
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
