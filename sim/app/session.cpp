#include "sim/app/session.h"

#include <cstdio>

#include "sim/app/arguments.h"
#include "sim/core/paths.h"
#include "sim/formats/bodies_table.h"

namespace vek2sim {

namespace {

/// The sound add-on that the simulator offers its vessels.
constexpr const char* SOUND_ADDON = "modules\\OrbiterSound.dll";

}  // namespace

int bad_input(const Error& error) {
    std::fflush(stdout);  // the flight log's lines so far come first where both streams meet
    std::fprintf(stderr, "vek2sim: %s\n", error.text().c_str());
    return 2;
}

Session::Session(const std::string& root_arg, const std::string& default_root, Root how)
    : start_(platform::working_folder()),
      root_(root_arg.empty() ? default_root : from_start(start_, root_arg)) {
    if (how == Root::ABSOLUTE) root_ = platform::absolute_path(root_);
}

Session::~Session() = default;

Session::SoundModule::~SoundModule() {
    if (handle) platform::unload_module(handle);
}

std::string Session::demo_script() const {
    return root_ + "/scenarios/demo.script";
}

bool Session::read_scenario(const std::string& scenario_arg, Error& error) {
    const std::string path = scenario_arg.empty() ? root_ + "/scenarios/demo.scn"
                                                  : scenario_file(root_, start_, scenario_arg);
    return vek2sim::read_scenario(path, scenario_, error);
}

bool Session::enter(Error& error) {
    if (!platform::set_working_folder(root_)) {
        error = Error(root_ + ": cannot enter the folder");
        return false;
    }
    return load_bodies(bodies_, error);
}

void Session::load_sound() {
    std::string reason;
    sound_.handle = platform::load_module(SOUND_ADDON, &reason);
    if (!sound_.handle)
        sound_warning_ = "vek2sim: warning: no sound: " + platform::native_path(SOUND_ADDON) +
                         " does not load: " + reason;
}

}  // namespace vek2sim
