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

#include "sim/core/vessel_class.h"

namespace vek2sim {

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
    /// null with the reason in `error` when the class is unknown or its module does not load.
    const VesselClass* load(const std::string& class_name, Error& error) override;

private:
    VesselModule* module(const std::string& name, const std::string& file, int line, Error& error);

    std::map<std::string, std::unique_ptr<VesselModule>> modules_;
    std::map<std::string, std::unique_ptr<VesselClass>> classes_;
};

/// True for a name that can stand for a file of its own: letters, digits, '_', '-', '.', and
/// not "." or "..". Class and module names become file names, so nothing else is let through.
bool is_plain_file_name(const std::string& name);

}  // namespace vek2sim
