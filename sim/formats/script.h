// Scripts: commands run in order between the steps of a run, one a line; "#" starts a comment
// (except in the free text that ends some commands). Command names, key names and modifiers,
// thruster group names and expectation kinds ignore letter case; vessel names and texts do not.
//
//   step [N] [DT]              N steps (default 1) of DT seconds, 0 to MAX_STEP_LENGTH (default:
//                              the run's step length)
//   wait SECONDS               steps of the run's step length until that much time has passed
//   key KEY [shift] [ctrl]     a buffered key press for the focus vessel: A-Z, 0-9, ESC
//   focus NAME                 make NAME the focus vessel
//   type TEXT                  answer the open input box with the rest of the line
//   cancel                     close the open input box without an answer
//   thrust VESSEL GROUP LEVEL  hold a thruster group at a level (0 to 1) until it is changed:
//                              main, retro, hover, pitchup, pitchdown, yawleft, yawright,
//                              bankleft, bankright, left, right, up, down, forward, back
//   control VESSEL SURFACE LEVEL  deflect every control surface of a kind (-1 to 1): elevator,
//                              rudder, aileron, flap, elevatortrim, ruddertrim
//   place VESSEL REF X Y Z     put VESSEL at (X, Y, Z) metres in REF's vessel frame (each
//                              within MAX_PLACE_DISTANCE), moving with REF
//   dock A PORTA B PORTB       dock port PORTB of B to port PORTA of A (B is moved to A)
//   undock A PORTA             undock what is docked at port PORTA of A
//   print VESSEL               a `state` event with VESSEL's flight figures
//   save FILE                  write the scenario now
//   expect hud TEXT            the focus vessel's HUD line shows TEXT now
//   expect debug TEXT          the debug line shows TEXT now
//   expect crew VESSEL N       VESSEL's block, as it would be saved now, holds N UMMUCREW lines
//   expect vessel NAME         a vessel of that name exists
//   expect novessel NAME       no vessel of that name exists
//   expect saved VESSEL LINE   VESSEL's block, as it would be saved now, holds LINE
//   expect state VESSEL FIELD OP VALUE  a flight figure (alt, vs, hs, pitch, bank, hdg, mass,
//                              prop) is <, > or = VALUE (= within one unit of the figure's last
//                              printed decimal), or "status = landed|flying"
//
// The commands are the rows of one table (script_commands) that the parser and the runner both
// use. Every line is read, and its form and numbers checked, before the run's first step: a
// script that is not well formed is bad input and nothing runs. Vessels are looked up when a
// command runs, so a script can name a vessel made during the run; what is known only then
// fails at its line and the run goes on (exit status 1 at the end), as an expectation that does
// not hold does: no vessel of the name to act on, a control surface kind the vessel has none of,
// a dock that the world refuses, an undock of a free port, a file that cannot be written, `type`
// or `cancel` without an open input box.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/types.h"
#include "sim/core/constants.h"
#include "sim/core/error.h"

namespace vek2sim {

class Telemetry;
class World;
struct Vessel;
struct CommandRow;

/// What a command is: one row of the command table each, in its order.
enum class CommandId {
    STEP,
    WAIT,
    KEY,
    FOCUS,
    TYPE,
    CANCEL,
    THRUST,
    CONTROL,
    PLACE,
    DOCK,
    UNDOCK,
    PRINT,
    SAVE,
    EXPECT_HUD,
    EXPECT_DEBUG,
    EXPECT_CREW,
    EXPECT_VESSEL,
    EXPECT_NOVESSEL,
    EXPECT_SAVED,
    EXPECT_STATE,
};

// The arguments of each kind of command, as read.

/// cancel.
struct NoArgs {};
/// step: `steps` steps of `dt` seconds.
struct StepArgs {
    long steps = 1;
    double dt = -1;  ///< seconds, -1 for the run's step length
};
/// wait.
struct WaitArgs {
    double seconds = 0;  ///< simulation time to pass
};
/// key.
struct KeyArgs {
    unsigned key = 0;  ///< the key code (OAPI_KEY_...)
    std::string name;  ///< the key as the log names it (upper case)
    bool shift = false, ctrl = false;
};
/// focus, print, expect vessel, expect novessel: a vessel's name.
struct NameArgs {
    std::string vessel;
};
/// save.
struct FileArgs {
    std::string file;  ///< as written, relative to where the run started
};
/// type, expect hud, expect debug: the rest of the line.
struct TextArgs {
    std::string text;
};
/// thrust.
struct ThrustArgs {
    std::string vessel;
    THGROUP_TYPE group = THGROUP_MAIN;
    std::string label;  ///< the group as the log names it (lower case)
    double level = 0;   ///< 0 to 1
};
/// control.
struct ControlArgs {
    std::string vessel;
    AIRCTRL_TYPE surface = AIRCTRL_ELEVATOR;
    std::string label;  ///< the surface as the log names it (lower case)
    double level = 0;   ///< -1 to 1
};
/// place.
struct PlaceArgs {
    std::string vessel;
    std::string ref;  ///< the vessel whose frame the point is in
    VECTOR3 point{};  ///< metres in REF's frame
};
/// dock: port `other_port` of `other` to port `port` of `vessel`.
struct DockArgs {
    std::string vessel;
    unsigned port = 0;
    std::string other;
    unsigned other_port = 0;
};
/// undock.
struct UndockArgs {
    std::string vessel;
    unsigned port = 0;
};
/// expect crew.
struct CrewArgs {
    std::string vessel;
    long crew = 0;  ///< members wanted aboard
};
/// expect saved.
struct SavedArgs {
    std::string vessel;
    std::string line;  ///< the line wanted in the vessel's saved block
};
/// expect state: a figure compared with a value, or the status.
struct StateArgs {
    std::string vessel;
    std::string figure;   ///< as the messages name it (lower case): "alt", ..., "status"
    int field = -1;       ///< the figure's index in figure_fields(), -1 for the status
    char op = '=';        ///< '<', '>' or '='
    double value = 0;     ///< the figure compared with
    bool landed = false;  ///< when `field` is -1: landed wanted, or else flying
};

using CommandArgs =
    std::variant<NoArgs, StepArgs, WaitArgs, KeyArgs, NameArgs, FileArgs, TextArgs, ThrustArgs,
                 ControlArgs, PlaceArgs, DockArgs, UndockArgs, CrewArgs, SavedArgs, StateArgs>;

/// One command of a script as it was read.
struct ScriptCommand {
    const CommandRow* row = nullptr;  ///< what the command is
    int line = 0;
    CommandArgs args;  ///< of the kind that the row's parse gives

    /// The command's name as the table has it ("step", "expect hud").
    const char* name() const;
    /// What the command is.
    CommandId id() const;
};

struct Script {
    std::string file;  ///< as named in messages
    std::vector<ScriptCommand> commands;
};

/// How a run goes.
struct RunSettings {
    double dt = DEFAULT_STEP;  ///< step length, seconds
    std::string start_folder;  ///< where the user started: relative files are taken from there
    Telemetry* telemetry = nullptr;  ///< sampled before the first step and after each, when set
};

/// A script being run: the world it acts on and what came of its commands so far.
struct ScriptRun {
    World& world;
    const Script& script;
    const RunSettings& settings;
    int failures = 0;    ///< commands that failed: expectations that did not hold, commands that
                         ///< could not be carried out
    Error first;         ///< the first failure, when there is one
    bool report = true;  ///< each failure is printed on standard error as it happens

    /// Notes, and reports on standard error with its file and line unless `report` is off, that
    /// command `c` failed (an expectation that does not hold, or a command that cannot be
    /// carried out now); the run goes on.
    void fail(const ScriptCommand& c, const std::string& message);
};

/// A row of the command table: the command's name (a word, or "expect" and a kind), what it
/// is, its arguments as the reference writes them, how its line is read and what it does.
struct CommandRow {
    const char* name;
    CommandId id;
    const char* arguments;
    /// The rest of the line after the name is text that keeps a "#".
    bool free_text;
    /// Reads the words after the name (`rest` is all of it, trimmed) into `c.args`; false with
    /// what is wrong in `error` (its message only: the caller knows the file and line).
    bool (*parse)(const std::vector<std::string>& words, const std::string& rest, ScriptCommand& c,
                  Error& error);
    /// Carries the command out, reporting through ScriptRun::fail what does not hold or
    /// cannot be done.
    void (*run)(ScriptRun& run, const ScriptCommand& c);
};

/// The command table, in the order of the reference above and of CommandId.
const std::vector<CommandRow>& script_commands();

/// The command of that name as the table has it ("step", "expect hud"; exact, lower case), or
/// nothing.
std::optional<CommandId> script_command_id(std::string_view name);

/// The table's row of a command.
const CommandRow& script_command(CommandId id);

/// Reads a script text and checks the form and the numbers of every line; false with the line
/// at fault in `error`.
bool parse_script(const std::string& file, const std::string& text, Script& out, Error& error);

/// Reads one command from its name as the table has it ("thrust", "expect hud"; letter case
/// ignored) and its words, given apart rather than as a line, so that nothing in a word can
/// start another command or a comment; `rest` is the free text of a command that takes it
/// ("type", "expect hud"). False with what is wrong in `error` (its message only).
bool parse_command(std::string_view name, const std::vector<std::string>& words,
                   const std::string& rest, ScriptCommand& out, Error& error);

/// Runs one command in `world` as a script runs it, reporting nothing on standard error; false
/// with what failed in `failure` (the message only) when the command could not be carried out
/// or its expectation does not hold.
bool run_command(World& world, const ScriptCommand& command, const RunSettings& settings,
                 Error& failure);

/// The key code of a script key name (A-Z, 0-9, ESC; letter case ignored), or 0.
unsigned script_key_code(const std::string& name);

/// The thruster group type of a script group name ("main", "pitchup", ...; letter case
/// ignored), or -1.
int script_group_type(const std::string& name);

/// The control surface type of a script surface name ("elevator", "flap", ...; letter case
/// ignored), or -1.
int script_surface_type(const std::string& name);

/// Runs a script's commands in `world`, every one of them. Returns the number of commands that
/// failed (each is reported on standard error, see ScriptRun::fail), with the first of them in
/// `first` when there is one.
int run_script(World& world, const Script& script, const RunSettings& settings, Error& first);

/// The longest step a run may take, seconds (`--dt`, `step N DT`): the integration takes
/// forces and turn rates as constant over a step, which says nothing useful over longer ones.
constexpr double MAX_STEP_LENGTH = 10;

/// The farthest `place` may put a vessel from REF along each of REF's axes, metres: a million
/// km, well beyond the Moon's orbit of the Earth.
constexpr double MAX_PLACE_DISTANCE = 1e9;

/// The most steps a run may take, over its whole script (or its default flight): a run that
/// would take more is refused before its first step rather than left running for hours.
constexpr double MAX_RUN_STEPS = 10'000'000;

/// The number of steps of `dt` seconds that cover `seconds` of simulation time, as a double so
/// that a huge count stays a number (0 when `dt` is not above 0).
double steps_for(double seconds, double dt);

/// Checks that a script, with the run's step length `dt` (seconds), takes no more than
/// MAX_RUN_STEPS steps in all; false with the line where the count goes over in `error`.
bool check_run_length(const Script& script, double dt, Error& error);

/// Steps of `dt` until `seconds` of simulation time have passed, sampling `telemetry` (when
/// given) after each.
void run_for(World& world, double seconds, double dt, Telemetry* telemetry = nullptr);

}  // namespace vek2sim
