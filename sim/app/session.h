// What "run", "serve" and "inspect" open before a vessel flies: the folder vek2sim started in,
// the simulator folder, the scenario, the bodies, the classes and the sound add-on; and the one
// way they end on bad input.
#pragma once

#include <string>
#include <vector>

#include "host/platform/platform.h"
#include "sim/core/bodies.h"
#include "sim/core/error.h"
#include "sim/formats/class_config.h"
#include "sim/formats/scenario.h"

namespace vek2sim {

/// Ends a command on bad input: `vek2sim: ` and the error's text on standard error, after what
/// standard output holds so far; returns the exit status 2.
int bad_input(const Error& error);

/// Checks, before a run flies, that the file `path` names can be written as a save at the run's
/// end writes it; false with the reason in `reason`, in the save's words ("it is a folder",
/// "its folder is missing or may not be written: no such file or directory", ...). A file that was
/// there is left as it was; one that the check had to make is deleted again, so that a run which
/// then fails leaves nothing behind.
bool check_writable(const std::string& path, std::string& reason);

/// The set-up that the commands share, in the order they take its steps: the folders when it is
/// made, then read_scenario, enter, load_sound. The classes' modules are unloaded before the
/// sound add-on, when the session goes; a world made over it must go first.
class Session {
public:
    /// How the simulator folder is named.
    enum class Root {
        AS_GIVEN,  ///< as the user gave it, taken from the start folder
        ABSOLUTE,  ///< as an absolute path, for a command that names it after entering it
    };

    /// Takes the start folder (the working folder now) and the simulator folder: `root_arg`
    /// taken from the start folder, or `default_root` when `root_arg` is empty.
    Session(const std::string& root_arg, const std::string& default_root,
            Root how = Root::AS_GIVEN);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /// The folder vek2sim was started in, where the user's paths are taken from.
    const std::string& start() const { return start_; }
    /// The simulator folder (ROOT).
    const std::string& root() const { return root_; }

    /// The script that runs with a SCENARIO argument when no --script is given: the demo's for
    /// none (`scenario_arg` empty); for a bare name, ROOT/scenarios/NAME.script when that file
    /// is there; else none (empty). A scenario named by its path is the user's own file, and a
    /// script beside it may be meant for anything: it runs only when --script names it.
    std::string scenario_script(const std::string& scenario_arg) const;
    /// Reads the scenario that a SCENARIO argument names, the demo when `scenario_arg` is
    /// empty; false with what is wrong in `error`.
    bool read_scenario(const std::string& scenario_arg, Error& error);
    /// The scenario read.
    const Scenario& scenario() const { return scenario_; }

    /// Enters the simulator folder, which modules name their files from, and loads its bodies;
    /// false with what is wrong in `error`.
    bool enter(Error& error);
    /// Loads the sound add-on, before any vessel is made so that the vessels find it. Without
    /// it a vessel plays silently: sound_warning() then holds the warning line.
    void load_sound();
    /// The warning line (without its line end) when the sound add-on did not load, else empty.
    const std::string& sound_warning() const { return sound_warning_; }

    const std::vector<Body>& bodies() const { return bodies_; }
    ClassRegistry& classes() { return classes_; }

private:
    /// The sound add-on's module, unloaded when it goes.
    struct SoundModule {
        platform::ModuleHandle handle = nullptr;
        ~SoundModule();
    };

    std::string start_;
    std::string root_;
    Scenario scenario_;
    SoundModule sound_;  // before the classes, so that it outlives the vessels' modules
    std::string sound_warning_;
    std::vector<Body> bodies_;
    ClassRegistry classes_;
};

}  // namespace vek2sim
