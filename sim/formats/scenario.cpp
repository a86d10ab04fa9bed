#include "sim/formats/scenario.h"

#include <cmath>
#include <unordered_map>

#include "host/platform/platform.h"
#include "sim/core/text.h"
#include "sim/core/world.h"
#include "sim/formats/scenario_io.h"

namespace vek2sim {

bool parse_scenario(const std::string& file, const std::string& text, Scenario& out, Error& error) {
    out = Scenario{};
    out.file = file;
    VesselBlock* block = nullptr;
    std::unordered_map<std::string, int> defined;  // vessel names and the lines that define them
    auto bad = [&](int line, std::string message) {
        error = {file, line, std::move(message)};
        return false;
    };
    for (auto& [line, line_no] : content_lines(text, "#")) {
        // Keys ignore letter case, as the host's own lines in a block do. A block's lines are
        // kept as they are: only the lines outside blocks are split into their words.
        const std::string_view key = first_word(line);

        if (block) {
            if (iequals(key, "end")) {
                if (key.size() != line.size())
                    return bad(line_no, "\"end\" takes nothing after it");
                block = nullptr;
            } else if (iequals(key, "vessel")) {
                return bad(line_no, "vessel block \"" + shown(block->name) + "\" of line " +
                                        std::to_string(block->line) + " has no \"end\"");
            } else {
                block->lines.emplace_back(std::move(line), line_no);
            }
            continue;
        }
        const std::vector<std::string> words = split_words(line);
        if (iequals(key, "vessel")) {
            if (words.size() != 3) return bad(line_no, "\"vessel\" needs a name and a class");
            // A save writes the name back on its lines, where a control character (a carriage
            // return at the end of the focus line) would not read back as the same name.
            for (const unsigned char c : words[1])
                if (c < 0x20 || c == 0x7F)
                    return bad(line_no,
                               format("the vessel name holds the control character 0x%02X", c));
            if (const auto [at, fresh] = defined.emplace(words[1], line_no); !fresh)
                return bad(line_no, "vessel \"" + shown(words[1]) +
                                        "\" is already defined in line " +
                                        std::to_string(at->second));
            out.vessels.push_back({words[1], words[2], line_no, {}});
            block = &out.vessels.back();
        } else if (iequals(key, "focus")) {
            if (words.size() != 2) return bad(line_no, "\"focus\" needs one vessel name");
            if (!out.focus.empty())
                return bad(line_no,
                           "the focus is already given in line " + std::to_string(out.focus_line));
            out.focus = words[1];
            out.focus_line = line_no;
        } else if (iequals(key, "time")) {
            double t = 0;
            if (words.size() != 2 || !parse_double(words[1], t) || !(t >= 0) || !std::isfinite(t))
                return bad(line_no, "\"time\" needs the simulation time in seconds, 0 or more");
            if (out.time >= 0) return bad(line_no, "the time is already given");
            out.time = t;
        } else if (iequals(key, "end")) {
            return bad(line_no, "\"end\" outside a vessel block");
        } else {
            return bad(line_no, "unknown line \"" + shown(line) +
                                    "\" (expected vessel, end, focus or time)");
        }
    }
    if (block)
        return bad(block->line, "vessel block \"" + shown(block->name) + "\" has no \"end\"");
    if (!out.focus.empty() && !defined.contains(out.focus))
        return bad(out.focus_line, "no vessel \"" + shown(out.focus) + "\" to focus on");
    return true;
}

bool load_scenario(World& world, const Scenario& scenario, Error& error) {
    // The clock first: the bodies turn with it, and a vessel's place over the ground is read
    // against them.
    if (scenario.time >= 0) world.set_time(scenario.time);
    std::vector<Vessel*> made;
    std::vector<std::vector<DockLine>> docks;
    for (const VesselBlock& b : scenario.vessels) {
        Error reason;
        Vessel* v = world.create_vessel(b.name, b.class_name, reason);
        if (!v) {
            error = {scenario.file, b.line, reason.text()};
            return false;
        }
        docks.emplace_back();
        if (!load_vessel_state(world, *v, scenario.file, b.lines, error, &docks.back()))
            return false;
        made.push_back(v);
    }
    // Docking names other vessels: it waits until all of them exist, and is in place before
    // any vessel is told that it is complete.
    for (size_t i = 0; i < made.size(); ++i)
        if (!apply_dock_lines(world, *made[i], docks[i], error)) return false;
    if (!scenario.focus.empty()) world.set_focus(world.find(scenario.focus));
    for (Vessel* v : made) post_creation(world, *v);
    world.report_events();
    return true;
}

bool save_scenario(World& world, std::string& text, Error& error) {
    // The time to a microsecond (the Earth's ground moves half a millimetre in it), or to the
    // last digit where a time that long has no microseconds.
    const double simt = world.time().simt;
    text = format("# vek2sim scenario, saved at %.3f s of simulation time\n", simt) +
           format(simt < 1e12 ? "time %.6f\n" : "time %.17g\n", simt);
    error = Error();
    for (const auto& v : world.vessels()) {
        if (!v) continue;  // deleted by a module while saving
        text += "vessel " + v->name + " " + v->vclass->name + "\n";
        Error refused;
        text += saved_block(world, *v, &refused);
        text += "end\n";
        if (error.empty()) error = refused;
    }
    if (world.focus()) text += "focus " + world.focus()->name + "\n";
    return error.empty();
}

std::string save_scenario(World& world) {
    std::string text;
    Error error;
    save_scenario(world, text, error);
    return text;
}

bool read_scenario(const std::string& path, Scenario& out, Error& error) {
    std::string text, read_error;
    if (!platform::read_file(path.c_str(), text, MAX_INPUT_BYTES, &read_error)) {
        error = {path, 0, "cannot read the scenario: " + read_error};
        return false;
    }
    return check_text(path, text, error) && parse_scenario(path, text, out, error);
}

}  // namespace vek2sim
