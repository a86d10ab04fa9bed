// Scripts: commands run in order between the steps of a run, one a line; "#" starts a comment.
//
//   step [N] [DT]            N steps (default 1) of DT seconds (default: the run's step length)
//   wait SECONDS             steps of the run's step length until that much time has passed
//   key KEY [shift] [ctrl]   a buffered key press for the focus vessel: A-Z, 0-9, ESC
//   focus NAME               make NAME the focus vessel
//   thrust VESSEL GROUP LEVEL  hold a thruster group at a level (0 to 1) until it is changed:
//                            main, retro, hover, pitchup, pitchdown, yawleft, yawright,
//                            bankleft, bankright, left, right, up, down, forward, back
//   save FILE                write the scenario now
//   expect hud TEXT          the focus vessel's HUD line shows TEXT now
//   expect debug TEXT        the debug line shows TEXT now
//   expect vessel NAME       a vessel of that name exists
//   expect novessel NAME     no vessel of that name exists
#pragma once

#include <string>
#include <vector>

#include "sim/error.h"

namespace vek2sim {

class World;

struct ScriptCommand {
    enum Kind { STEP, WAIT, KEY, FOCUS, THRUST, SAVE, EXPECT_HUD, EXPECT_DEBUG, EXPECT_VESSEL,
                EXPECT_NOVESSEL } kind = STEP;
    int line = 0;
    long count = 1;       ///< step: number of steps
    double dt = -1;       ///< step: step length, -1 for the run's
    double seconds = 0;   ///< wait
    int group = 0;        ///< thrust: the thruster group type
    double level = 0;     ///< thrust
    unsigned key = 0;     ///< key: the key code
    bool shift = false, ctrl = false;
    std::string text;     ///< focus, save, expect: the name, file or text
};

struct Script {
    std::string file;  ///< as named in messages
    std::vector<ScriptCommand> commands;
};

/// Reads a script text; false with the line at fault in `error`.
bool parse_script(const std::string& file, const std::string& text, Script& out, Error& error);

/// The key code of a script key name (A-Z, 0-9, ESC; letter case ignored), or 0.
unsigned script_key_code(const std::string& name);

/// The thruster group type of a script group name ("main", "pitchup", ...), or -1.
int script_group_type(const std::string& name);

/// How a run goes.
struct RunSettings {
    double dt = 0.05;            ///< step length, seconds
    std::string start_folder;    ///< where the user started: relative files are taken from there
};

/// Runs a script's commands in `world`. Returns the number of expectations that failed (each is
/// reported on standard error), or -1 with `error` set when a command cannot be carried out.
int run_script(World& world, const Script& script, const RunSettings& settings, Error& error);

/// Steps of `dt` until `seconds` of simulation time have passed.
void run_for(World& world, double seconds, double dt);

}  // namespace vek2sim
