// serve's input messages: the JSON a person's page posts, read into the script command of the
// same name on the server's thread, and carried out by that command on the world thread.
#pragma once

#include <string>

#include "sim/core/error.h"
#include "sim/core/world.h"
#include "sim/formats/script.h"

namespace vek2sim {

/// What an input message asks for, read and checked on the server's thread; the world thread
/// only carries it out.
struct Input {
    bool pause = false;  ///< a pause message: `paused` is what it asks for
    bool paused = false;
    ScriptCommand command;  ///< the script command otherwise
};

/// What the answer to an input is: an HTTP status and a JSON body.
struct Reply {
    int status = 200;
    std::string body;
};

/// A reply of `status` whose body is {"error": message}; bytes of the message that are not
/// UTF-8 are written as replacement characters.
Reply error_reply(int status, const std::string& message);

/// Reads an input message into `in`; false with what is wrong in `error`. The script command's
/// own reading checks key names, groups and ranges.
bool read_input(const std::string& body, Input& in, Error& error);

/// Carries out inputs on the world thread, through the script's own commands.
class InputRunner {
public:
    /// `root` is the simulator folder (an absolute path); saves go to its folder `saves`.
    InputRunner(World& world, const std::string& root);

    /// Whether the person has paused the world.
    bool paused() const { return paused_; }

    /// Carries out `in` and tells the person how it went: 409 for `type` or `cancel` without an
    /// open input box, 400 for what cannot be done now (no such vessel, a file that cannot be
    /// written), which has then changed nothing. A save's answer names its file within the
    /// saves folder; no answer names a folder of the server.
    Reply run(const Input& in);

private:
    World& world_;
    Script script_;
    RunSettings settings_;
    std::string saves_, root_;
    bool paused_ = false;
};

}  // namespace vek2sim
