/*
 * Turns the text of a script into commands and carries them out on a World, one after the other.
 * The table in script_commands() ties a command's name to the function that reads its words and
 * the function that runs it. Reading picks the row and fills one argument struct in the
 * ScriptCommand; running takes that same struct back out. Reading stops at the first bad line,
 * while a command that fails during a run is counted in the ScriptRun and the next one still runs.
 * Single commands go through the same table by parse_command and run_command.
 */
#include "sim/formats/script.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "host/platform/platform.h"
#include "host/sdk.h"
#include "sim/core/docking.h"
#include "sim/core/flight_figures.h"
#include "sim/core/input.h"
#include "sim/core/paths.h"
#include "sim/core/place.h"
#include "sim/core/text.h"
#include "sim/core/world.h"
#include "sim/formats/scenario.h"
#include "sim/formats/scenario_io.h"
#include "sim/formats/telemetry.h"

namespace vek2sim {

// Gives 0 for a name that is no key, which parse_key takes as its sign to refuse the word. Letter
// case is ignored.
unsigned script_key_code(const std::string& name) {
    static const char LETTERS[] = "QWERTYUIOPASDFGHJKLZXCVBNM";
    // Runs parallel to LETTERS, so the two must keep the same order: "g" becomes G, found at index
    // 14 of LETTERS, and LETTER_CODES[14] is OAPI_KEY_G.
    static const unsigned LETTER_CODES[] = {
        OAPI_KEY_Q, OAPI_KEY_W, OAPI_KEY_E, OAPI_KEY_R, OAPI_KEY_T, OAPI_KEY_Y, OAPI_KEY_U,
        OAPI_KEY_I, OAPI_KEY_O, OAPI_KEY_P, OAPI_KEY_A, OAPI_KEY_S, OAPI_KEY_D, OAPI_KEY_F,
        OAPI_KEY_G, OAPI_KEY_H, OAPI_KEY_J, OAPI_KEY_K, OAPI_KEY_L, OAPI_KEY_Z, OAPI_KEY_X,
        OAPI_KEY_C, OAPI_KEY_V, OAPI_KEY_B, OAPI_KEY_N, OAPI_KEY_M};
    // Indexed by the digit's own value, so the codes must stand in the order 0 to 9.
    static const unsigned DIGIT_CODES[] = {OAPI_KEY_0, OAPI_KEY_1, OAPI_KEY_2, OAPI_KEY_3,
                                           OAPI_KEY_4, OAPI_KEY_5, OAPI_KEY_6, OAPI_KEY_7,
                                           OAPI_KEY_8, OAPI_KEY_9};
    // Has to come before the length test, which turns away names longer than one character.
    if (iequals(name, "ESC")) return OAPI_KEY_ESCAPE;
    if (name.size() != 1) return 0;
    char c = name[0];
    c = ascii::to_upper(c);
    if (c >= '0' && c <= '9') return DIGIT_CODES[c - '0'];
    for (size_t i = 0; LETTERS[i]; ++i) {
        if (LETTERS[i] == c) return LETTER_CODES[i];
    }
    return 0;
}

// Returns an int rather than the enum so that -1 can stand for an unknown name; a caller must test
// for a negative result before casting it back to THGROUP_TYPE.
int script_group_type(const std::string& name) {
    struct Group {
        const char* name;
        THGROUP_TYPE type;
    };
    static const Group GROUPS[] = {
        {"main", THGROUP_MAIN},
        {"retro", THGROUP_RETRO},
        {"hover", THGROUP_HOVER},
        {"pitchup", THGROUP_ATT_PITCHUP},
        {"pitchdown", THGROUP_ATT_PITCHDOWN},
        {"yawleft", THGROUP_ATT_YAWLEFT},
        {"yawright", THGROUP_ATT_YAWRIGHT},
        {"bankleft", THGROUP_ATT_BANKLEFT},
        {"bankright", THGROUP_ATT_BANKRIGHT},
        {"left", THGROUP_ATT_LEFT},
        {"right", THGROUP_ATT_RIGHT},
        {"up", THGROUP_ATT_UP},
        {"down", THGROUP_ATT_DOWN},
        {"forward", THGROUP_ATT_FORWARD},
        {"back", THGROUP_ATT_BACK},
    };
    for (const Group& g : GROUPS)
        if (iequals(name, g.name)) return g.type;
    return -1;
}

namespace {

struct SurfaceName {
    const char* name;
    AIRCTRL_TYPE type;
};
// Shared by script_surface_type, which looks a name up, and parse_control, which lists the names
// in its message, so a row added here shows up in both.
constexpr SurfaceName SURFACES[] = {
    {"elevator", AIRCTRL_ELEVATOR},         {"rudder", AIRCTRL_RUDDER},
    {"aileron", AIRCTRL_AILERON},           {"flap", AIRCTRL_FLAP},
    {"elevatortrim", AIRCTRL_ELEVATORTRIM}, {"ruddertrim", AIRCTRL_RUDDERTRIM},
};

}  // namespace

// Works as script_group_type does: case is ignored, and -1 means that no surface has this name.
int script_surface_type(const std::string& name) {
    for (const SurfaceName& s : SURFACES)
        if (iequals(name, s.name)) return s.type;
    return -1;
}

// Rounds up, so the steps cover at least the time asked for: 1 s at 0.3 s a step is 3.33, hence 4
// steps. The count stays a double so that a huge one can be compared with MAX_RUN_STEPS before
// anything converts it to a whole number.
double steps_for(double seconds, double dt) {
    // Written as negated comparisons so that a NaN gives 0 steps too, as zero and negative values
    // do.
    if (!(dt > 0) || !(seconds > 0)) return 0;
    // Enough steps to cover the time; a hair of tolerance keeps 10 / 0.05 at 200 steps.
    return std::max(0.0, std::ceil(seconds / dt - 1e-9));
}

// Samples after each step, not before the first one; run_script takes the sample of the starting
// state. `telemetry` may be null, and then nothing is sampled.
void run_for(World& world, double seconds, double dt, Telemetry* telemetry) {
    // A count beyond MAX_RUN_STEPS is refused before the run; the cap keeps the conversion to
    // a whole number defined whatever a caller passes.
    const long n = static_cast<long>(std::min(steps_for(seconds, dt), MAX_RUN_STEPS));
    for (long i = 0; i < n; ++i) {
        world.step(dt);
        if (telemetry) telemetry->sample(world);
    }
}

// Gives an empty name while no row is set. The parse functions quote this name in their messages,
// so whoever calls them sets `row` first.
const char* ScriptCommand::name() const {
    return row ? row->name : "";
}

// Counts a failure and keeps the place and message of the first one only. It does not stop the
// run: the caller returns and the next command follows. With `report` off, as run_command sets it,
// nothing is printed and the message is left in `first`.
void ScriptRun::fail(const ScriptCommand& c, const std::string& message) {
    if (failures++ == 0) first = {script.file, c.line, message};
    if (!report) return;
    // The log's lines so far come first, as they happened, where both streams meet.
    world.log().flush();
    // What the message quotes from outside reaches the terminal escaped.
    std::fprintf(stderr, "vek2sim: %s:%d: %s\n", shown(script.file, WHOLE_TEXT).c_str(), c.line,
                 shown(message, WHOLE_TEXT).c_str());
}

namespace {

// The text after the first `words` words of a line, trimmed.
std::string rest_of_line(const std::string& line, int words) {
    // Steps over blanks and then over one word, `words` times. The blanks inside what remains are
    // kept, which free text relies on: two words off "expect hud A  B" leaves "A  B". A line with
    // fewer words ends with i at its size, where substr gives an empty string.
    size_t i = 0;
    for (int w = 0; w < words; ++w) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    }
    return trim(line.substr(i));
}

// A line without a trailing comment: "#" at the start of a word and all after it.
std::string strip_comment(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i) {
        // A "#" inside a word is part of the word: "step 5 # settle" becomes "step 5", but "save
        // run#2" stays whole.
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return trim(line.substr(0, i));
    }
    return line;
}

// --- Reading the commands ----------------------------------------------------------------------

using Words = std::vector<std::string>;

// Needs c.row set, since the message names the command through it.
bool parse_nothing(const Words& w, const std::string&, ScriptCommand& c, Error& error) {
    c.args = NoArgs{};
    if (w.empty()) return true;
    error = Error(std::string("\"") + c.name() + "\" takes nothing after it");
    return false;
}

// Both words may be left out, and a field with no word keeps the default of StepArgs. run_step
// takes a negative dt to mean the run's own step length, so a typed length must not be negative.
bool parse_step(const Words& w, const std::string&, ScriptCommand& c, Error& error) {
    // emplace puts a fresh struct into c.args and returns a reference to it, so the words are read
    // straight into the command. After a refusal the struct may be half filled, and the command is
    // not to be run.
    StepArgs& a = c.args.emplace<StepArgs>();
    if (w.size() > 2) {
        error = Error("\"step\" takes at most a count and a step length");
        return false;
    }
    if (w.size() >= 1 && (!parse_int(w[0], a.steps) || a.steps < 0)) {
        error = Error("\"step\" count \"" + shown(w[0]) + "\" is not a whole number of 0 or more");
        return false;
    }
    if (w.size() == 2 && (!parse_double(w[1], a.dt) || a.dt < 0 || a.dt > MAX_STEP_LENGTH)) {
        error = Error(format("\"step\" length \"%s\" is not a number of seconds from 0 to %g",
                             shown(w[1]).c_str(), MAX_STEP_LENGTH));
        return false;
    }
    return true;
}

bool parse_wait(const Words& w, const std::string&, ScriptCommand& c, Error& error) {
    WaitArgs& a = c.args.emplace<WaitArgs>();
    // The test for `>= 0` also turns away a NaN. The seconds become steps only when the command
    // runs, because their number depends on the run's step length.
    if (w.size() == 1 && parse_double(w[0], a.seconds) && a.seconds >= 0) return true;
    error = Error("\"wait\" needs a number of seconds (0 or more)");
    return false;
}

// The key comes first; the modifiers after it may stand in either order, and repeating one changes
// nothing.
bool parse_key(const Words& w, const std::string&, ScriptCommand& c, Error& error) {
    KeyArgs& a = c.args.emplace<KeyArgs>();
    if (w.empty()) {
        error = Error("\"key\" needs a key: A-Z, 0-9 or ESC");
        return false;
    }
    a.key = script_key_code(w[0]);
    if (!a.key) {
        error = Error("unknown key \"" + shown(w[0]) + "\" (A-Z, 0-9 or ESC)");
        return false;
    }
    a.name = iequals(w[0], "ESC") ? "ESC" : w[0];
    // The name is kept for the log line of run_key, in capitals however it was typed; the key
    // itself is sent by its code.
    for (char& ch : a.name) ch = ascii::to_upper(ch);
    for (size_t i = 1; i < w.size(); ++i) {
        if (iequals(w[i], "shift")) {
            a.shift = true;
        } else if (iequals(w[i], "ctrl")) {
            a.ctrl = true;
        } else {
            error = Error("unknown key modifier \"" + shown(w[i]) + "\" (shift or ctrl)");
            return false;
        }
    }
    return true;
}

// "focus NAME", "print VESSEL", "expect vessel NAME", "expect novessel NAME": one word.
bool parse_name(const Words& w, const std::string&, ScriptCommand& c, Error& error) {
    // Takes exactly one word, so a name holding a blank is refused. Whether the vessel exists is
    // asked only when the command runs, since vessels may appear or vanish during the script.
    NameArgs& a = c.args.emplace<NameArgs>();
    if (w.size() == 1) {
        a.vessel = w[0];
        return true;
    }
    error = Error(std::string("\"") + c.name() + "\" needs one vessel name");
    return false;
}

// Keeps the name as typed; run_save puts the start folder to it.
bool parse_file(const Words& w, const std::string&, ScriptCommand& c, Error& error) {
    FileArgs& a = c.args.emplace<FileArgs>();
    if (w.size() == 1) {
        a.file = w[0];
        return true;
    }
    error = Error(std::string("\"") + c.name() + "\" needs one file name");
    return false;
}

// Uses the rest of the line instead of the words, so runs of blanks inside the text survive. No
// text at all is accepted too: "expect hud" alone then asks for an empty HUD text.
bool parse_text(const Words&, const std::string& rest, ScriptCommand& c, Error&) {
    c.args = TextArgs{rest};
    return true;
}

bool parse_thrust(const Words& w, const std::string&, ScriptCommand& c, Error& error) {
    ThrustArgs& a = c.args.emplace<ThrustArgs>();
    if (w.size() != 3) {
        error = Error("\"thrust\" needs a vessel, a thruster group and a level");
        return false;
    }
    a.vessel = w[0];
    // Held as an int until the sign is checked, because -1 is no value of the enum.
    const int group = script_group_type(w[1]);
    if (group < 0) {
        error = Error("unknown thruster group \"" + shown(w[1]) + "\"");
        return false;
    }
    a.group = static_cast<THGROUP_TYPE>(group);
    if (!parse_double(w[2], a.level) || a.level < 0 || a.level > 1) {
        error = Error("thrust level \"" + shown(w[2]) + "\" is not a number from 0 to 1");
        return false;
    }
    // The label is for the log only; the thrust is set by `group`.
    a.label = lower(w[1]);
    return true;
}

bool parse_control(const Words& w, const std::string&, ScriptCommand& c, Error& error) {
    ControlArgs& a = c.args.emplace<ControlArgs>();
    if (w.size() != 3) {
        error = Error("\"control\" needs a vessel, a control surface and a level");
        return false;
    }
    // As in parse_thrust, the vessel is only noted here; run_control finds out whether it exists
    // and has such a surface.
    a.vessel = w[0];
    const int surface = script_surface_type(w[1]);
    if (surface < 0) {
        // Builds the list of known names from the table for the message, as "elevator, rudder,
        // aileron" and so on.
        std::string names;
        for (const SurfaceName& s : SURFACES)
            names += (names.empty() ? "" : ", ") + std::string(s.name);
        error = Error("unknown control surface \"" + shown(w[1]) + "\" (" + names + ")");
        return false;
    }
    a.surface = static_cast<AIRCTRL_TYPE>(surface);
    if (!parse_double(w[2], a.level) || a.level < -1 || a.level > 1) {
        error = Error("control level \"" + shown(w[2]) + "\" is not a number from -1 to 1");
        return false;
    }
    a.label = lower(w[1]);
    return true;
}

bool parse_place(const Words& w, const std::string&, ScriptCommand& c, Error& error) {
    PlaceArgs& a = c.args.emplace<PlaceArgs>();
    if (w.size() != 5) {
        error =
            Error("\"place\" needs a vessel, the vessel whose frame it is in and X Y Z in metres");
        return false;
    }
    a.vessel = w[0];
    a.ref = w[1];
    // Pointers to the three coordinates let one loop read and check them: word 2 goes to x, word 3
    // to y and word 4 to z.
    double* xyz[] = {&a.point.x, &a.point.y, &a.point.z};
    for (int i = 0; i < 3; ++i) {
        const std::string& word = w[static_cast<size_t>(2 + i)];
        if (!parse_double(word, *xyz[i]) || std::fabs(*xyz[i]) > MAX_PLACE_DISTANCE) {
            error = Error(
                format("\"place\" coordinate \"%s\" is not a number of metres from -%.0f to %.0f",
                       shown(word).c_str(), MAX_PLACE_DISTANCE, MAX_PLACE_DISTANCE));
            return false;
        }
    }
    // Compares the two names as typed. A vessel's own frame would move with it, so a point in it
    // gives no place to go to.
    if (a.vessel == a.ref) {
        error = Error("\"place\" cannot put " + a.vessel + " in its own frame");
        return false;
    }
    return true;
}

// A port number: a whole number of 0 or more.
bool parse_port(const std::string& word, unsigned& port) {
    // Read as a signed number so that "-1" is refused instead of wrapping round to a large port.
    // The bound is only one of form, 0 to 65535; whether the vessel has the port is found out when
    // the command runs.
    long n = -1;
    if (!parse_int(word, n) || n < 0 || n > 65535) return false;
    port = static_cast<unsigned>(n);
    return true;
}

// The words go vessel, port, vessel, port: "dock Ship 0 Station 1" gives port 0 and other_port 1.
// Both vessels and their ports are looked up only at the run.
bool parse_dock(const Words& w, const std::string&, ScriptCommand& c, Error& error) {
    DockArgs& a = c.args.emplace<DockArgs>();
    if (w.size() != 4) {
        error = Error("\"dock\" needs a vessel, its port, the vessel to dock there and its port");
        return false;
    }
    a.vessel = w[0];
    a.other = w[2];
    // Pairs each port word with the field it fills, so that both get the same check and the
    // message quotes the one at fault.
    for (const auto& [word, port] :
         {std::pair<const std::string*, unsigned*>{&w[1], &a.port}, {&w[3], &a.other_port}}) {
        if (!parse_port(*word, *port)) {
            error =
                Error("\"dock\" port \"" + shown(*word) + "\" is not a port number (0, 1, ...)");
            return false;
        }
    }
    if (a.vessel == a.other) {
        error = Error("\"dock\" cannot dock " + a.vessel + " to itself");
        return false;
    }
    return true;
}

bool parse_undock(const Words& w, const std::string&, ScriptCommand& c, Error& error) {
    UndockArgs& a = c.args.emplace<UndockArgs>();
    if (w.size() != 2) {
        error = Error("\"undock\" needs a vessel and its port");
        return false;
    }
    a.vessel = w[0];
    if (!parse_port(w[1], a.port)) {
        error = Error("\"undock\" port \"" + shown(w[1]) + "\" is not a port number (0, 1, ...)");
        return false;
    }
    return true;
}

// The vessel is stored only after the number has passed; the size test comes first because it
// guards w[1].
bool parse_expect_crew(const Words& w, const std::string&, ScriptCommand& c, Error& error) {
    CrewArgs& a = c.args.emplace<CrewArgs>();
    if (w.size() != 2 || !parse_int(w[1], a.crew) || a.crew < 0) {
        error = Error("\"expect crew\" needs a vessel and a number of crew (0 or more)");
        return false;
    }
    a.vessel = w[0];
    return true;
}

bool parse_expect_saved(const Words& w, const std::string& rest, ScriptCommand& c, Error& error) {
    SavedArgs& a = c.args.emplace<SavedArgs>();
    if (w.size() < 2) {
        error = Error("\"expect saved\" needs a vessel and a line");
        return false;
    }
    a.vessel = w[0];
    // The line is what follows the vessel's name, taken from the raw text: from "Ship KEY 1 2" it
    // is "KEY 1 2". The command's row is marked as free text, so a "#" in it is kept.
    a.line = rest_of_line(rest, 1);
    return true;
}

// Reads two forms into one struct: the status, which takes only "=" and a word, and a numeric
// figure, which takes any of the three operators and a number. `field` tells them apart for
// run_expect_state.
bool parse_expect_state(const Words& w, const std::string&, ScriptCommand& c, Error& error) {
    StateArgs& a = c.args.emplace<StateArgs>();
    int count = 0;
    const FigureField* fields = figure_fields(count);
    // Starts with "status", which is not among the figure fields but can be asked for like them.
    std::string names = "status";
    for (int i = 0; i < count; ++i) names += std::string(", ") + fields[i].name;
    if (w.size() != 4) {
        error = Error("\"expect state\" needs a vessel, a figure (" + names +
                      "), <, > or = and a value");
        return false;
    }
    a.vessel = w[0];
    a.figure = lower(w[1]);
    if (w[2] != "<" && w[2] != ">" && w[2] != "=") {
        error = Error("\"expect state\" compares with <, > or =, not \"" + shown(w[2]) + "\"");
        return false;
    }
    // The check above leaves only words of one character, so the first character is the whole
    // operator.
    a.op = w[2][0];
    if (a.figure == "status") {
        // A negative field marks the status form.
        a.field = -1;
        if (a.op != '=' || (!iequals(w[3], "landed") && !iequals(w[3], "flying"))) {
            error = Error(
                "\"expect state\" takes the status as \"status = landed\" or \"status = flying\"");
            return false;
        }
        a.landed = iequals(w[3], "landed");
        return true;
    }
    a.field = -1;
    // An exact comparison, with a.figure already in lower case, so a field can be found only if
    // its own name is in lower case.
    for (int i = 0; i < count; ++i)
        if (a.figure == fields[i].name) a.field = i;
    // Refusing here makes sure that -1 reaches the run for the status alone, and that any other
    // index lies within the fields.
    if (a.field < 0) {
        error = Error("unknown flight figure \"" + shown(w[1]) + "\" (" + names + ")");
        return false;
    }
    if (!parse_double(w[3], a.value)) {
        error = Error("\"expect state\" value \"" + shown(w[3]) + "\" is not a number");
        return false;
    }
    return true;
}

// --- Carrying them out -------------------------------------------------------------------------

// The vessel a command acts on, or null after reporting that there is none.
Vessel* acting_vessel(ScriptRun& r, const ScriptCommand& c, const std::string& name,
                      const std::string& what) {
    // `what` ends the message, as in: no vessel "Ship" to thrust. The failure is already counted
    // when null comes back, so the caller just returns.
    Vessel* v = r.world.find(name);
    if (!v) r.fail(c, "no vessel \"" + shown(name) + "\" " + what);
    return v;
}

// The arguments of a command whose row's parse gives `Args`.
template <class Args>
const Args& args(const ScriptCommand& c) {
    // std::get throws when the variant holds another struct, so the parse and run functions of one
    // table row must agree on the type.
    return std::get<Args>(c.args);
}

void run_step(ScriptRun& r, const ScriptCommand& c) {
    const StepArgs& a = args<StepArgs>(c);
    // A negative dt means that the line gave no length. A length of 0 was typed and is used as it
    // stands.
    const double dt = a.dt >= 0 ? a.dt : r.settings.dt;
    for (long i = 0; i < a.steps; ++i) {
        r.world.step(dt);
        if (r.settings.telemetry) r.settings.telemetry->sample(r.world);
    }
}

void run_wait(ScriptRun& r, const ScriptCommand& c) {
    run_for(r.world, args<WaitArgs>(c).seconds, r.settings.dt, r.settings.telemetry);
}

// With no vessel in focus, the log line holds the key alone, and the key is still pressed.
void run_key(ScriptRun& r, const ScriptCommand& c) {
    const KeyArgs& a = args<KeyArgs>(c);
    // The log shows the key before the vessel answers it.
    std::string line = r.world.focus() ? r.world.focus()->name + " " + a.name : a.name;
    if (a.shift) line += " shift";
    if (a.ctrl) line += " ctrl";
    r.world.log().event(r.world.time().simt, "key", line);
    press_key(r.world, a.key, a.shift, a.ctrl);
}

void run_focus(ScriptRun& r, const ScriptCommand& c) {
    if (Vessel* v = acting_vessel(r, c, args<NameArgs>(c).vessel, "to focus on"))
        r.world.set_focus(v);
}

// The log line of an answer to the input box: the box's vessel and what was given.
std::string box_event(const World& w, const std::string& what) {
    // An open box may belong to no vessel, and a cancel gives no text; the blank is put in only
    // when both parts are there.
    const std::string& vessel = w.display().input_box.vessel;
    if (vessel.empty()) return what;
    return what.empty() ? vessel : vessel + " " + what;
}

// Why no box may be open yet: a vessel may open the box that a key or an answer asks for in
// its next step rather than at once, as the VEK2 opens each box of its add-crew dialog.
constexpr const char* BOX_HINT =
    " (a box opens during the step after the key or the answer that asks for it: put a \"step\" "
    "before this line)";

// Logs before answering, so that the line names the vessel of the box as it stood and comes ahead
// of whatever the answer sets off.
void run_type(ScriptRun& r, const ScriptCommand& c) {
    const std::string& text = args<TextArgs>(c).text;
    if (!r.world.display().input_box.open)
        return r.fail(c, "no input box is open to type \"" + shown(text) + "\" into" + BOX_HINT);
    // Typed text is the user's: the log shows it cut and escaped, the box gets it whole.
    r.world.log().event(r.world.time().simt, "type", box_event(r.world, shown(text)));
    answer_input_box(r.world, text);
}

// Logs first for the same reason as run_type: box_event reads the vessel from the box that is
// about to be closed.
void run_cancel(ScriptRun& r, const ScriptCommand& c) {
    if (!r.world.display().input_box.open)
        return r.fail(c, std::string("no input box is open to cancel") + BOX_HINT);
    r.world.log().event(r.world.time().simt, "cancel", box_event(r.world, ""));
    r.world.display().close_box();
}

// A level (thrust 0 to 1, a control surface -1 to 1) as the log shows it: three significant
// digits in plain decimals, and at least two decimals ("0.0977", "0.105", "0.0950", "0.500",
// "1.00", "0.00"), so that levels that differ in their third digit never read alike.
std::string level_text(double level) {
    if (level == 0) return "0.00";  // -0 too
    // The decimals follow the level as rounded to three digits: 0.09996 is "0.100", not
    // "0.1000".
    const std::string rounded = format("%.2e", level);
    // Reads the power of ten behind the "e": 0.0977 gives "9.77e-02", so -2 and 2 + 2 = 4
    // decimals; 0.5 gives "5.00e-01" and 3 decimals; 1 gives "1.00e+00" and 2 decimals.
    const int exponent = std::atoi(rounded.c_str() + rounded.find('e') + 1);
    return format("%.*f", std::max(2, 2 - exponent), level);
}

// A missing vessel is reported by acting_vessel and ends the command with no thrust set and no log
// line.
void run_thrust(ScriptRun& r, const ScriptCommand& c) {
    const ThrustArgs& a = args<ThrustArgs>(c);
    Vessel* v = acting_vessel(r, c, a.vessel, "to thrust");
    if (!v) return;
    r.world.hold_thrust(*v, a.group, a.level);
    r.world.log().event(r.world.time().simt, "thrust",
                        v->name + " " + a.label + " " + level_text(a.level));
}

void run_control(ScriptRun& r, const ScriptCommand& c) {
    const ControlArgs& a = args<ControlArgs>(c);
    Vessel* v = acting_vessel(r, c, a.vessel, "to control");
    if (!v) return;
    int set = 0;
    // A vessel may have several surfaces of one type, and all of them get the level. `set` counts
    // them so that a vessel without any is a failure rather than a silent no-op.
    for (ControlSurface& s : v->def.control_surfaces) {
        if (s.type != a.surface) continue;
        s.level = a.level;
        ++set;
    }
    if (!set) return r.fail(c, v->name + " has no " + a.label + " surface");
    r.world.log().event(r.world.time().simt, "control",
                        v->name + " " + a.label + " " + level_text(a.level));
}

// The tests go from the cheapest to the last: both vessels must exist, they must not be docked to
// each other, and then place() itself may still refuse.
void run_place(ScriptRun& r, const ScriptCommand& c) {
    const PlaceArgs& a = args<PlaceArgs>(c);
    Vessel* v = acting_vessel(r, c, a.vessel, "to place");
    if (!v) return;
    Vessel* ref = acting_vessel(r, c, a.ref, "to place " + a.vessel + " by");
    if (!ref) return;
    // Vessels docked together hold their places relative to each other, so one cannot be put
    // elsewhere in the other's frame.
    if (docked_together(r.world, *v, *ref))
        return r.fail(c,
                      "cannot place " + v->name + " by " + ref->name + ", which is docked with it");
    // place() answers with the reason for a refusal; an empty one means that the vessel was
    // placed.
    if (const std::string refused = place(r.world, *v, *ref, a.point); !refused.empty())
        r.fail(c, "cannot place " + shown(v->name) + " there: " + refused);
}

// The first vessel named is the one passed first to dock(), with its own port; swapping the pairs
// would change which vessel the other is docked to.
void run_dock(ScriptRun& r, const ScriptCommand& c) {
    const DockArgs& d = args<DockArgs>(c);
    Vessel* a = acting_vessel(r, c, d.vessel, "to dock");
    if (!a) return;
    Vessel* b = acting_vessel(r, c, d.other, "to dock to " + d.vessel);
    if (!b) return;
    Error reason;
    if (!dock(r.world, *a, d.port, *b, d.other_port, reason))
        r.fail(c, "cannot dock: " + reason.text());
}

void run_undock(ScriptRun& r, const ScriptCommand& c) {
    const UndockArgs& a = args<UndockArgs>(c);
    Vessel* v = acting_vessel(r, c, a.vessel, "to undock");
    if (!v) return;
    // Tested apart from undock() so that a port the vessel does not have and a port with nothing
    // docked get different messages. Ports count from 0: a vessel with 2 docks has ports 0 and 1.
    if (a.port >= v->def.docks.size())
        return r.fail(c, format("%s has no port %u (it has %zu)", v->name.c_str(), a.port,
                                v->def.docks.size()));
    if (!undock(r.world, *v, a.port))
        r.fail(c, format("nothing is docked at port %u of %s", a.port, v->name.c_str()));
}

// The state goes to the world's log as an event at the current simulation time, in order with the
// keys and other commands.
void run_print(ScriptRun& r, const ScriptCommand& c) {
    if (Vessel* v = acting_vessel(r, c, args<NameArgs>(c).vessel, "to print"))
        r.world.log().event(r.world.time().simt, "state", state_text(*v, flight_figures(*v)));
}

void run_save(ScriptRun& r, const ScriptCommand& c) {
    const std::string path = from_start(r.settings.start_folder, args<FileArgs>(c).file);
    std::string text, reason;
    Error refused;
    // The whole text is made in memory before the file is touched, so a state that cannot be saved
    // leaves a file already at that path as it was.
    if (!save_scenario(r.world, text, refused))
        r.fail(c, "cannot write " + path + ": " + refused.text());
    else if (!platform::write_file(path.c_str(), text, &reason))
        r.fail(c, "cannot write " + path + ": " + reason);
}

void run_expect_hud(ScriptRun& r, const ScriptCommand& c) {
    const std::string& text = args<TextArgs>(c).text;
    // An exact comparison: letter case and the number of blanks inside the text count, unlike in
    // "expect saved", which goes by words.
    if (r.world.display().hud_text != text)
        r.fail(c, "expected the HUD to show \"" + shown(text) + "\", it shows \"" +
                      shown(r.world.display().hud_text) + "\"");
}

void run_expect_debug(ScriptRun& r, const ScriptCommand& c) {
    const std::string& text = args<TextArgs>(c).text;
    const std::string line(r.world.display().debug);
    if (line != text)
        r.fail(c, "expected the debug line \"" + shown(text) + "\", it is \"" + shown(line) + "\"");
}

// The lines of the vessel's block as it would be saved now, each as its words; without
// `with_kept`, only those that the vessel's module writes.
std::vector<Words> saved_lines(World& w, Vessel& v, bool with_kept = true) {
    // Has the vessel saved afresh at each call, so the lines show its state at this moment of the
    // script and the module's own save code runs.
    std::vector<Words> out;
    for (const auto& [line, number] : content_lines(saved_block(w, v, nullptr, with_kept), ""))
        out.push_back(split_words(line));
    return out;
}

// Looks the vessel up itself instead of through acting_vessel, so that the message can say what
// was expected.
void run_expect_crew(ScriptRun& r, const ScriptCommand& c) {
    const CrewArgs& a = args<CrewArgs>(c);
    Vessel* v = r.world.find(a.vessel);
    if (!v)
        return r.fail(c, format("expected %ld crew aboard \"%s\", there is no such vessel", a.crew,
                                shown(a.vessel).c_str()));
    // The host knows a crew only through what the vessel saves: its UMMUCREW lines. A crew line
    // kept from the scenario because nobody took it is nobody aboard.
    long crew = 0;
    // Leaves the kept lines out and counts one for each line whose first word is the crew key,
    // whatever follows it.
    for (const Words& line : saved_lines(r.world, *v, false))
        crew += iequals(line.front(), "UMMUCREW") ? 1 : 0;
    if (crew != a.crew)
        r.fail(c,
               format("expected %ld crew aboard %s, it has %ld", a.crew, a.vessel.c_str(), crew));
}

void run_expect_vessel(ScriptRun& r, const ScriptCommand& c) {
    const std::string& name = args<NameArgs>(c).vessel;
    if (!r.world.find(name)) r.fail(c, "expected a vessel \"" + shown(name) + "\", there is none");
}

// The reverse of run_expect_vessel: finding the vessel is the failure, as when a script checks
// that one is gone.
void run_expect_novessel(ScriptRun& r, const ScriptCommand& c) {
    const std::string& name = args<NameArgs>(c).vessel;
    if (r.world.find(name)) r.fail(c, "expected no vessel \"" + shown(name) + "\", there is one");
}

// One equal line anywhere in the block is enough. The words are compared with their letter case
// and in their order, and none may be missing or left over.
void run_expect_saved(ScriptRun& r, const ScriptCommand& c) {
    const SavedArgs& a = args<SavedArgs>(c);
    Vessel* v = r.world.find(a.vessel);
    if (!v)
        return r.fail(c, "expected \"" + shown(a.line) + "\" in the saved block of \"" +
                             shown(a.vessel) + "\", there is no such vessel");
    // Lines compare as their words: runs of blanks and blanks at the ends do not count.
    const Words wanted = split_words(a.line);
    std::string held;  // the block on one line, for the message
    for (const Words& line : saved_lines(r.world, *v)) {
        if (line == wanted) return;
        std::string text;
        for (const std::string& word : line) text += (text.empty() ? "" : " ") + word;
        // Gathers the lines passed so far, split by " | ". It is used only if none matches, and by
        // then it holds the whole block.
        held += (held.empty() ? "" : " | ") + text;
    }
    r.fail(c, "expected \"" + shown(a.line) + "\" in the saved block of " + a.vessel +
                  ", it holds: " + shown(held, WHOLE_TEXT));
}

// Passes silently when the expectation holds; a failure quotes the figure as it is now.
void run_expect_state(ScriptRun& r, const ScriptCommand& c) {
    const StateArgs& a = args<StateArgs>(c);
    const std::string op(1, a.op);
    Vessel* v = r.world.find(a.vessel);
    if (!v)
        return r.fail(
            c, "expected " + a.figure + " of \"" + shown(a.vessel) + "\", there is no such vessel");
    const FlightFigures f = flight_figures(*v);
    // The status has no number to compare and ends here, before `field` is used as an index.
    if (a.field < 0) {
        const FlightStatus wanted = a.landed ? LANDED : FLYING;
        if (f.status != wanted)
            r.fail(c, "expected " + v->name + " " + status_name(wanted) + ", it is " +
                          status_name(f.status));
        return;
    }
    int count = 0;
    const FigureField& field = figure_fields(count)[a.field];
    // field.value is a pointer to a member of FlightFigures, so the one line below serves every
    // numeric figure.
    const double value = f.*field.value;
    double difference = value - a.value;
    // Example: a heading of 359.5 against 0.5 differs by 359, which becomes -1, so "<" holds and
    // ">" does not. Without this, headings on either side of north would seem almost a full turn
    // apart.
    if (field.angle) difference = std::remainder(difference, 360.0);  // the short way round
    bool holds = false;
    if (a.op == '<') holds = difference < 0;
    if (a.op == '>') holds = difference > 0;
    // Equal means within one unit of the last decimal the figure is shown with: at 1 decimal,
    // 100.1 still equals 100 and 100.2 does not. The factor just above 1 allows for rounding in
    // the subtraction. "<" and ">" have no such margin.
    if (a.op == '=') holds = std::fabs(difference) <= std::pow(10.0, -field.decimals) * (1 + 1e-9);
    if (!holds)
        r.fail(c, format("expected %s %s %s %g, it is %s", v->name.c_str(), field.name, op.c_str(),
                         a.value, figure_text(value, field.decimals).c_str()));
}

}  // namespace

// The one list of commands, built at the first call and shared after that. A new row must stand at
// the place its id has in CommandId, since script_command indexes by it, and its parse and run
// must use the same argument struct. The flag in the fourth column marks free text, from which no
// trailing comment is cut. Names are in lower case, with one blank between two words.
const std::vector<CommandRow>& script_commands() {
    using C = CommandId;
    // clang-format off
    static const std::vector<CommandRow> TABLE = {
        {"step",            C::STEP,            "[N] [DT]",              false, parse_step,         run_step},
        {"wait",            C::WAIT,            "SECONDS",               false, parse_wait,         run_wait},
        {"key",             C::KEY,             "KEY [shift] [ctrl]",    false, parse_key,          run_key},
        {"focus",           C::FOCUS,           "NAME",                  false, parse_name,         run_focus},
        {"type",            C::TYPE,            "TEXT",                  true,  parse_text,         run_type},
        {"cancel",          C::CANCEL,          "",                      false, parse_nothing,      run_cancel},
        {"thrust",          C::THRUST,          "VESSEL GROUP LEVEL",    false, parse_thrust,       run_thrust},
        {"control",         C::CONTROL,         "VESSEL SURFACE LEVEL",  false, parse_control,      run_control},
        {"place",           C::PLACE,           "VESSEL REF X Y Z",      false, parse_place,        run_place},
        {"dock",            C::DOCK,            "A PORTA B PORTB",       false, parse_dock,         run_dock},
        {"undock",          C::UNDOCK,          "A PORTA",               false, parse_undock,       run_undock},
        {"print",           C::PRINT,           "VESSEL",                false, parse_name,         run_print},
        {"save",            C::SAVE,            "FILE",                  false, parse_file,         run_save},
        {"expect hud",      C::EXPECT_HUD,      "TEXT",                  true,  parse_text,         run_expect_hud},
        {"expect debug",    C::EXPECT_DEBUG,    "TEXT",                  true,  parse_text,         run_expect_debug},
        {"expect crew",     C::EXPECT_CREW,     "VESSEL N",              false, parse_expect_crew,  run_expect_crew},
        {"expect vessel",   C::EXPECT_VESSEL,   "NAME",                  false, parse_name,         run_expect_vessel},
        {"expect novessel", C::EXPECT_NOVESSEL, "NAME",                  false, parse_name,         run_expect_novessel},
        {"expect saved",    C::EXPECT_SAVED,    "VESSEL LINE",           true,  parse_expect_saved, run_expect_saved},
        {"expect state",    C::EXPECT_STATE,    "VESSEL FIELD OP VALUE", false, parse_expect_state, run_expect_state},
    };
    // clang-format on
    return TABLE;
}

// Compares exactly, so the caller must pass the name in lower case, and a two-word name with a
// single blank.
std::optional<CommandId> script_command_id(std::string_view name) {
    for (const CommandRow& row : script_commands())
        if (name == row.name) return row.id;
    return std::nullopt;
}

// Also needs CommandId to count from 0 without gaps, as the id is used directly as the row's
// index.
const CommandRow& script_command(CommandId id) {
    // The rows are in the order of CommandId (checked by the tests).
    return script_commands()[static_cast<size_t>(id)];
}

// Needs a row to be set; only name() copes without one.
CommandId ScriptCommand::id() const {
    return row->id;
}

namespace {

// The row that a line's first words name, and how many words its name has; null when none does.
const CommandRow* find_row(const Words& words, int& name_words) {
    // Tries the first word alone and then the first two. "Expect  HUD Ready" has no row for
    // "expect", so "expect hud" is looked up and name_words is 2. A row named just "expect" would
    // hide all the two-word ones. `words` must hold at least one word, and name_words is left
    // alone when nothing is found.
    const std::string first = lower(words[0]);
    if (const std::optional<CommandId> id = script_command_id(first)) {
        name_words = 1;
        return &script_command(*id);
    }
    if (words.size() < 2) return nullptr;
    if (const std::optional<CommandId> id = script_command_id(first + " " + lower(words[1]))) {
        name_words = 2;
        return &script_command(*id);
    }
    return nullptr;
}

// "expect hud TEXT, expect debug TEXT, ...": every expectation of the table.
std::string expectation_list() {
    std::string out;
    for (const CommandRow& row : script_commands()) {
        const std::string name = row.name;
        // rfind with position 0 looks only at the start of the name, so this asks whether it
        // begins with "expect ".
        if (name.rfind("expect ", 0) != 0) continue;
        out += (out.empty() ? "" : ", ") + name + " " + row.arguments;
    }
    return out;
}

}  // namespace

// Clears `out` first and adds the commands in the order of their lines. After a failure it holds
// those read before the bad line, so a caller must go by the result and not by what `out`
// contains.
bool parse_script(const std::string& file, const std::string& text, Script& out, Error& error) {
    out = Script{};
    out.file = file;
    if (!check_text(file, text, error)) return false;
    for (const auto& source_line : content_lines(text, "#")) {
        // Named apart, not bound as a pair: the lambda below captures them.
        const std::string& line = source_line.first;
        const int number = source_line.second;
        // Adds the file and line to a message and returns false, so that a failing branch can
        // leave with one statement.
        auto bad = [&](std::string message) {
            error = {file, number, std::move(message)};
            return false;
        };
        const Words words = split_words(line);
        int name_words = 0;
        const CommandRow* row = find_row(words, name_words);
        if (!row) {
            if (iequals(words[0], "expect"))
                return bad("unknown expectation \"" + shown(line) + "\" (" + expectation_list() +
                           ")");
            return bad("unknown command \"" + shown(words[0]) + "\"");
        }
        // Free text keeps the whole rest of the line, "#" included.
        std::string rest = rest_of_line(line, name_words);
        // For "step 20 0.1 # settle" the rest is "20 0.1 # settle", and the parse function gets
        // "20 0.1".
        if (!row->free_text) rest = strip_comment(rest);
        ScriptCommand c;
        // Set before the parse function is called, which may ask the command for its name.
        c.row = row;
        c.line = number;
        // The parse functions know neither file nor line; only their message is taken over, and
        // `bad` adds the place.
        Error wrong;
        if (!row->parse(split_words(rest), rest, c, wrong)) return bad(std::move(wrong.message));
        out.commands.push_back(std::move(c));
    }
    return true;
}

// Adds up the steps of the whole script before it runs. At a dt of 0.05, "step 50" and "wait 10"
// make 50 + 200 = 250. A step command counts by its number of steps whatever its own length, and
// commands of other kinds add nothing.
bool check_run_length(const Script& script, double dt, Error& error) {
    double total = 0;
    for (const ScriptCommand& c : script.commands) {
        if (const auto* step = std::get_if<StepArgs>(&c.args))
            total += static_cast<double>(step->steps);
        if (const auto* wait = std::get_if<WaitArgs>(&c.args))
            total += steps_for(wait->seconds, dt);
        // Exactly MAX_RUN_STEPS is still allowed. Testing inside the loop gives the error the line
        // at which the sum goes over; the total is a double, so adding large counts does not
        // overflow.
        if (total > MAX_RUN_STEPS) {
            error = {script.file, c.line,
                     format("the script would run %.0f steps by here, more than the %.0f a run may "
                            "take; use fewer steps or a longer step length",
                            total, MAX_RUN_STEPS)};
            return false;
        }
    }
    return true;
}

// Reads one command that comes from elsewhere than a script. `name` is the full name, both words
// for an expectation, and `words` and `rest` must be the same arguments, split and whole, since
// some parse functions use one and some the other. Errors carry no file or line, and no trailing
// comment is cut here.
bool parse_command(std::string_view name, const std::vector<std::string>& words,
                   const std::string& rest, ScriptCommand& out, Error& error) {
    const std::optional<CommandId> id = script_command_id(lower(name));
    if (!id) {
        error = Error("unknown command \"" + shown(name) + "\"");
        return false;
    }
    out = ScriptCommand{};
    out.row = &script_command(*id);
    return out.row->parse(words, rest, out, error);
}

// Runs one parsed command by the same run function as a script does. `failure` is written only
// when the result is false.
bool run_command(World& world, const ScriptCommand& command, const RunSettings& settings,
                 Error& failure) {
    const Script one;
    // The last value turns reporting off, so the failure goes back to the caller and not to
    // standard error. The empty script is there because a ScriptRun is built around one.
    ScriptRun run{world, one, settings, 0, {}, false};
    command.row->run(run, command);
    if (run.failures == 0) return true;
    failure = Error(run.first.message);
    return false;
}

// Returns the number of failures and fills `first` only when there are any.
int run_script(World& world, const Script& script, const RunSettings& settings, Error& first) {
    ScriptRun run{world, script, settings, 0, {}};
    // Records the state before the first command. The steps sample after themselves, so a script
    // of 10 steps gives 11 samples.
    if (settings.telemetry) settings.telemetry->sample(world);
    // A failed command does not end the loop, so one run reports all the expectations that do not
    // hold.
    for (const ScriptCommand& c : script.commands) c.row->run(run, c);
    if (run.failures > 0) first = run.first;
    return run.failures;
}

}  // namespace vek2sim
