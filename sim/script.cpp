/*
 * Turns script text into a list of commands and then carries them out against a World.
 * parse_script checks each line's form, numbers, key names and group names, so that a malformed
 * script is refused before any step is flown. run_script walks the finished list in order and
 * looks vessels up by name only when their command comes, since earlier steps may have changed
 * which ones exist. A failed expectation is reported and counted while the run goes on; a command
 * that cannot be carried out ends it.
 */
#include "sim/script.h"

#include <cmath>
#include <cstdio>

#include "host/sdk.h"
#include "host/platform/platform.h"
#include "sim/scenario.h"
#include "sim/text.h"
#include "sim/world.h"

namespace vek2sim {

unsigned script_key_code(const std::string& name) {
    // Paired by position with LETTER_CODES: "w" becomes 'W', found at index 1, which gives
    // OAPI_KEY_W. Both lists must keep the same order and length.
    static const char LETTERS[] = "QWERTYUIOPASDFGHJKLZXCVBNM";
    static const unsigned LETTER_CODES[] = {
        OAPI_KEY_Q, OAPI_KEY_W, OAPI_KEY_E, OAPI_KEY_R, OAPI_KEY_T, OAPI_KEY_Y, OAPI_KEY_U,
        OAPI_KEY_I, OAPI_KEY_O, OAPI_KEY_P, OAPI_KEY_A, OAPI_KEY_S, OAPI_KEY_D, OAPI_KEY_F,
        OAPI_KEY_G, OAPI_KEY_H, OAPI_KEY_J, OAPI_KEY_K, OAPI_KEY_L, OAPI_KEY_Z, OAPI_KEY_X,
        OAPI_KEY_C, OAPI_KEY_V, OAPI_KEY_B, OAPI_KEY_N, OAPI_KEY_M};
    static const unsigned DIGIT_CODES[] = {OAPI_KEY_0, OAPI_KEY_1, OAPI_KEY_2, OAPI_KEY_3,
                                           OAPI_KEY_4, OAPI_KEY_5, OAPI_KEY_6, OAPI_KEY_7,
                                           OAPI_KEY_8, OAPI_KEY_9};
    if (iequals(name, "ESC")) return OAPI_KEY_ESCAPE;
    // An empty name stops here too, before name[0] is read.
    if (name.size() != 1) return 0;
    char c = name[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c >= '0' && c <= '9') return DIGIT_CODES[c - '0'];
    for (size_t i = 0; LETTERS[i]; ++i) {
        if (LETTERS[i] == c) return LETTER_CODES[i];
    }
    return 0;
}

// Compares the whole name, letter case included, so "Main" gives -1 although key names ignore
// case.
int script_group_type(const std::string& name) {
    struct Group {
        const char* name;
        THGROUP_TYPE type;
    };
    static const Group GROUPS[] = {
        {"main", THGROUP_MAIN},           {"retro", THGROUP_RETRO},
        {"hover", THGROUP_HOVER},         {"pitchup", THGROUP_ATT_PITCHUP},
        {"pitchdown", THGROUP_ATT_PITCHDOWN}, {"yawleft", THGROUP_ATT_YAWLEFT},
        {"yawright", THGROUP_ATT_YAWRIGHT}, {"bankleft", THGROUP_ATT_BANKLEFT},
        {"bankright", THGROUP_ATT_BANKRIGHT}, {"left", THGROUP_ATT_LEFT},
        {"right", THGROUP_ATT_RIGHT},     {"up", THGROUP_ATT_UP},
        {"down", THGROUP_ATT_DOWN},       {"forward", THGROUP_ATT_FORWARD},
        {"back", THGROUP_ATT_BACK},
    };
    for (const Group& g : GROUPS)
        if (name == g.name) return g.type;
    return -1;
}

namespace {

// The text after the first `words` words of a line, trimmed.
std::string rest_of_line(const std::string& line, int words) {
    // Each pass skips the blanks before a word, then the word itself. With 2 words, "expect hud  A
    // # B" leaves "A  # B": spacing and "#" inside the text survive. A line with fewer words gives
    // an empty text.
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
        // A "#" inside a word stays: "save run#2" is unchanged, while "step 5 # climb" becomes
        // "step 5".
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return trim(line.substr(0, i));
    }
    return line;
}

}  // namespace

bool parse_script(const std::string& file, const std::string& text, Script& out, Error& error) {
    // Starts afresh, so nothing of an earlier script remains. After a failure `out` still holds
    // the commands read before the bad line, so use it only when the result is true.
    out = Script{};
    out.file = file;
    int line_no = 0;
    // Fills in `error` for the line being read and returns false, so a check can report and leave
    // in one statement.
    auto bad = [&](std::string message) {
        error = {file, line_no, std::move(message)};
        return false;
    };
    for (const std::string& raw : split_lines(text)) {
        // Counted before blank and comment lines are skipped, so messages give the line's real
        // place in the file.
        ++line_no;
        std::string full = trim(raw);
        // Past this check the line has at least one word, which makes words[0] valid here and
        // after the comment is stripped.
        if (full.empty() || full[0] == '#') continue;
        std::vector<std::string> words = split_words(full);
        const std::string cmd = words[0];
        ScriptCommand c;
        c.kind = ScriptCommand::STEP;
        c.line = line_no;

        // Commands that take free text keep the whole rest of the line, "#" included.
        if (cmd == "expect" && words.size() >= 2 && (words[1] == "hud" || words[1] == "debug")) {
            // With no text after "hud" or "debug" the expected text is empty, so the command
            // passes only when that line is empty.
            c.kind = words[1] == "hud" ? ScriptCommand::EXPECT_HUD : ScriptCommand::EXPECT_DEBUG;
            c.text = rest_of_line(full, 2);
            out.commands.push_back(c);
            continue;
        }
        words = split_words(strip_comment(full));

        if (cmd == "step") {
            if (words.size() > 3) return bad("\"step\" takes at most a count and a step length");
            if (words.size() >= 2 && (!parse_int(words[1], c.count) || c.count < 0))
                return bad("\"step\" count \"" + words[1] + "\" is not a whole number of 0 or more");
            // A length left out keeps dt at -1, which run_script replaces with the run's; an
            // explicit 0 is kept and gives steps of length 0.
            if (words.size() == 3 && (!parse_double(words[2], c.dt) || c.dt < 0))
                return bad("\"step\" length \"" + words[2] + "\" is not a number of seconds (0 or more)");
        } else if (cmd == "wait") {
            c.kind = ScriptCommand::WAIT;
            if (words.size() != 2 || !parse_double(words[1], c.seconds) || c.seconds < 0)
                return bad("\"wait\" needs a number of seconds (0 or more)");
        } else if (cmd == "key") {
            c.kind = ScriptCommand::KEY;
            if (words.size() < 2) return bad("\"key\" needs a key: A-Z, 0-9 or ESC");
            c.key = script_key_code(words[1]);
            if (!c.key) return bad("unknown key \"" + words[1] + "\" (A-Z, 0-9 or ESC)");
            // Modifiers may come in either order, and repeating one changes nothing.
            for (size_t i = 2; i < words.size(); ++i) {
                if (words[i] == "shift") {
                    c.shift = true;
                } else if (words[i] == "ctrl") {
                    c.ctrl = true;
                } else {
                    return bad("unknown key modifier \"" + words[i] + "\" (shift or ctrl)");
                }
            }
        } else if (cmd == "thrust") {
            c.kind = ScriptCommand::THRUST;
            if (words.size() != 4) return bad("\"thrust\" needs a vessel, a thruster group and a level");
            c.text = words[1];
            c.group = script_group_type(words[2]);
            if (c.group < 0) return bad("unknown thruster group \"" + words[2] + "\"");
            if (!parse_double(words[3], c.level) || c.level < 0 || c.level > 1)
                return bad("thrust level \"" + words[3] + "\" is not a number from 0 to 1");
        } else if (cmd == "focus" || cmd == "save") {
            c.kind = cmd == "focus" ? ScriptCommand::FOCUS : ScriptCommand::SAVE;
            if (words.size() != 2) return bad("\"" + cmd + "\" needs one " + (cmd == "focus" ? "vessel name" : "file name"));
            c.text = words[1];
        } else if (cmd == "expect") {
            // The name must be a single word: "expect vessel A B" has four words and is refused.
            if (words.size() == 3 && words[1] == "vessel") {
                c.kind = ScriptCommand::EXPECT_VESSEL;
            } else if (words.size() == 3 && words[1] == "novessel") {
                c.kind = ScriptCommand::EXPECT_NOVESSEL;
            } else {
                return bad("unknown expectation \"" + full +
                           "\" (expect hud TEXT, debug TEXT, vessel NAME or novessel NAME)");
            }
            c.text = words[2];
        } else {
            return bad("unknown command \"" + cmd + "\"");
        }
        out.commands.push_back(c);
    }
    return true;
}

void run_for(World& world, double seconds, double dt) {
    // Written this way round so that a dt that is not a number is turned away along with 0 and
    // negatives, before the division.
    if (!(dt > 0)) return;
    // Enough steps to cover the time; a hair of tolerance keeps 10 / 0.05 at 200 steps.
    long n = static_cast<long>(std::ceil(seconds / dt - 1e-9));
    // Only whole steps are taken, so the time may be overshot: 1 s at 0.3 s a step takes 4 steps
    // and ends 1.2 s later.
    for (long i = 0; i < n; ++i) world.step(dt);
}

int run_script(World& world, const Script& script, const RunSettings& settings, Error& error) {
    int failed = 0;
    // Counts the failure without touching `error` or stopping the script, so one run shows every
    // expectation that fails.
    auto report = [&](const ScriptCommand& c, const std::string& message) {
        ++failed;
        std::fprintf(stderr, "vek2sim: %s:%d: %s\n", script.file.c_str(), c.line, message.c_str());
    };
    for (const ScriptCommand& c : script.commands) {
        switch (c.kind) {
        case ScriptCommand::STEP: {
            double dt = c.dt >= 0 ? c.dt : settings.dt;
            for (long i = 0; i < c.count; ++i) world.step(dt);
            break;
        }
        case ScriptCommand::WAIT:
            run_for(world, c.seconds, settings.dt);
            break;
        case ScriptCommand::KEY:
            world.press_key(c.key, c.shift, c.ctrl);
            break;
        case ScriptCommand::FOCUS: {
            Vessel* v = world.find(c.text);
            if (!v) {
                error = {script.file, c.line, "no vessel \"" + c.text + "\" to focus on"};
                return -1;
            }
            world.set_focus(v);
            break;
        }
        case ScriptCommand::THRUST: {
            Vessel* v = world.find(c.text);
            if (!v) {
                error = {script.file, c.line, "no vessel \"" + c.text + "\" to thrust"};
                return -1;
            }
            // The cast relies on parse_script having refused the -1 of an unknown group.
            world.hold_thrust(*v, static_cast<THGROUP_TYPE>(c.group), c.level);
            break;
        }
        case ScriptCommand::SAVE: {
            std::string path = c.text;
            // Only a leading "/" marks a path as absolute: "out.scn" with start folder "/tmp" is
            // written to "/tmp/out.scn".
            if (!path.empty() && path[0] != '/') path = settings.start_folder + "/" + path;
            if (!platform::write_file(path.c_str(), save_scenario(world))) {
                error = {script.file, c.line, "cannot write " + path};
                return -1;
            }
            break;
        }
        case ScriptCommand::EXPECT_HUD:
            // The whole text must match, letter case included; a part of the HUD line is not
            // enough.
            if (world.hud_text() != c.text)
                report(c, "expected the HUD to show \"" + c.text + "\", it shows \"" +
                              world.hud_text() + "\"");
            break;
        case ScriptCommand::EXPECT_DEBUG:
            if (std::string(world.debug_line()) != c.text)
                report(c, "expected the debug line \"" + c.text + "\", it is \"" +
                              std::string(world.debug_line()) + "\"");
            break;
        case ScriptCommand::EXPECT_VESSEL:
            if (!world.find(c.text)) report(c, "expected a vessel \"" + c.text + "\", there is none");
            break;
        case ScriptCommand::EXPECT_NOVESSEL:
            if (world.find(c.text)) report(c, "expected no vessel \"" + c.text + "\", there is one");
            break;
        }
    }
    // Reaching this point means every command was carried out; 0 says that all expectations held
    // as well.
    return failed;
}

}  // namespace vek2sim
