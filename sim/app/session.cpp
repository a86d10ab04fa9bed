#include "sim/app/session.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "host/ascii.h"
#include "sim/app/arguments.h"
#include "sim/core/paths.h"
#include "sim/core/text.h"
#include "sim/formats/bodies_table.h"

namespace vek2sim {

namespace {

/// The sound add-on that the simulator offers its vessels.
constexpr const char* SOUND_ADDON = "modules\\OrbiterSound.dll";

}  // namespace

int bad_input(const Error& error) {
    // Names and lines from outside reach the terminal escaped, whoever built the message; the
    // message's own line breaks (a usage text after it) are kept.
    Error escaped = error;
    escaped.file = shown(error.file, WHOLE_TEXT);
    escaped.message.clear();
    for (size_t start = 0;;) {
        const size_t end = std::min(error.message.find('\n', start), error.message.size());
        escaped.message +=
            shown(std::string_view(error.message).substr(start, end - start), WHOLE_TEXT);
        if (end == error.message.size()) break;
        escaped.message += '\n';
        start = end + 1;
    }
    std::fflush(stdout);  // the flight log's lines so far come first where both streams meet
    std::fprintf(stderr, "vek2sim: %s\n", escaped.text().c_str());
    return 2;
}

namespace {

// Opens `path` for appending, which changes nothing of a file that is there, and closes it; a
// regular file that the open made is deleted again. False with the open's error in `code`, 0
// when the platform layer refused the name without trying.
bool try_open(const std::string& path, int& code) {
    const bool existed = platform::file_exists(path.c_str());
    errno = 0;
    std::FILE* file = platform::open_file(path.c_str(), "ab");
    if (!file) {
        code = errno;
        return false;
    }
    std::fclose(file);
    if (!existed && platform::file_exists(path.c_str())) platform::delete_file(path.c_str());
    return true;
}

// Why the platform layer refused to open `path` without trying: it refuses a Windows device's
// name ("AUX.txt"). A read of the name gives its words for that, and opens nothing either.
std::string refusal_of(const std::string& path) {
    std::string unread, why;
    if (!platform::read_file(path.c_str(), unread, 0, &why) && !why.empty()) return why;
    return "it cannot be opened for writing";
}

// The name that the check gives a new file beside a file that is there: the save writes its
// scratch file beside it, so the folder must take a new file.
constexpr const char* CHECK_SUFFIX = ".vek2-check";

}  // namespace

bool check_writable(const std::string& path, std::string& reason) {
    int code = 0;
    if (!platform::file_exists(path.c_str())) {
        // Nothing there (or a folder, or a device): the save makes the file.
        if (try_open(path, code)) return true;
        if (code == 0)
            reason = refusal_of(path);
        else if (code == EISDIR)
            reason = "it is a folder";
        else
            reason = "its folder is missing or may not be written: " + platform::error_text(code);
        return false;
    }
    // A file that is there is replaced through a new file beside it: its folder must let one be
    // made (a writable file in a folder that may not be written still cannot be saved), and the
    // file itself must be writable.
    const std::string beside = path + CHECK_SUFFIX;
    if (!platform::file_exists(beside.c_str()) && !try_open(beside, code)) {
        reason = "its folder is missing or may not be written: " + platform::error_text(code);
        return false;
    }
    if (!try_open(path, code)) {
        if (code == EACCES || code == EPERM || code == EROFS)
            reason = "the file is read-only";
        else
            reason = code == 0 ? refusal_of(path) : platform::error_text(code);
        return false;
    }
    return true;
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

std::string Session::scenario_script(const std::string& scenario_arg) const {
    // The demo's script is looked for in any case, so that a folder that lost it says so.
    if (scenario_arg.empty()) return root_ + "/scenarios/demo.script";
    if (!is_bare_scenario_name(scenario_arg)) return std::string();
    const std::string script = root_ + "/scenarios/" + scenario_arg + ".script";
    return platform::file_exists(script.c_str()) ? script : std::string();
}

bool Session::read_scenario(const std::string& scenario_arg, Error& error) {
    const std::string path = scenario_arg.empty() ? root_ + "/scenarios/demo.scn"
                                                  : scenario_file(root_, start_, scenario_arg);
    return vek2sim::read_scenario(path, scenario_, error);
}

bool Session::enter(Error& error) {
    if (std::string reason; !platform::set_working_folder(root_, &reason)) {
        error = Error(root_ + ": cannot enter the simulator folder: " + reason);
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
