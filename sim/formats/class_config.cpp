#include "sim/formats/class_config.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "sim/core/constants.h"
#include "sim/core/text.h"
#include "sim/core/vecmath.h"
#include "sim/formats/script.h"
#include "sim/formats/warnings.h"

namespace vek2sim {

namespace {

// The unit vector along `v`, or (0, 0, 0) for (0, 0, 0). The vector is first divided by its
// largest component, as the square of a component beyond 1e154 (or below 1e-154) is out of the
// range of a double: its length would be infinite (or 0) and its direction lost.
VECTOR3 unit_vector(const VECTOR3& v) {
    const double largest = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    if (!(largest > 0)) return _V(0, 0, 0);
    const VECTOR3 w = _V(v.x / largest, v.y / largest, v.z / largest);
    return scale(w, 1 / length(w));
}

// Reads a "dock" line's value: nine numbers, the direction made a unit vector and the rotation
// reference its part at right angles to the direction, made a unit vector too (a reference that
// leans a little toward the direction means the same turn about it). False with what is wrong.
bool read_dock_port(const std::string& value, DockPort& port, Error& error) {
    const std::vector<std::string> words = split_words(value);
    double n[9];
    bool numbers = words.size() == 9;
    for (size_t i = 0; numbers && i < 9; ++i) numbers = parse_double(words[i], n[i]);
    if (!numbers) {
        error = Error(
            "\"dock\" needs nine numbers: position, direction and rotation reference (x y z each)");
        return false;
    }
    const VECTOR3 dir = unit_vector(_V(n[3], n[4], n[5])), rot = unit_vector(_V(n[6], n[7], n[8]));
    if (!(length(dir) > 0)) {
        error = Error("the docking port's direction is (0, 0, 0)");
        return false;
    }
    port.pos = _V(n[0], n[1], n[2]);
    port.dir = dir;
    const VECTOR3 across = sub(rot, scale(port.dir, dot(rot, port.dir)));
    // Below a millionth of the reference's length (1), what is left of it is rounding.
    if (!(length(across) > 1e-6)) {
        error = Error("the docking port's rotation reference lies along its direction (or is 0)");
        return false;
    }
    port.rot = scale(across, 1 / length(across));
    return true;
}

// --- A class without a module --------------------------------------------------------------------

// A line of a class file that the registry does not read itself: its whole text, its key in lower
// case (empty for a line without '=') and its value.
struct FigureLine {
    std::string text, key, value;
    int line = 0;
};

// What a figure's numbers may be.
enum class Range { ANY, POSITIVE, NOT_NEGATIVE };

// A key of numbers: its name, the names of its numbers (which the messages give), what they may
// be and where they go.
struct FigureKey {
    const char* key;
    const char* words;
    Range range;
    void (*store)(FileClassDef& def, const double* n);
};

// clang-format off
const FigureKey FIGURE_KEYS[] = {
    {"mass",           "KG",                         Range::POSITIVE,     [](FileClassDef& d, const double* n) { d.mass = n[0]; }},
    {"size",           "M",                          Range::POSITIVE,     [](FileClassDef& d, const double* n) { d.size = n[0]; }},
    {"pmi",            "X Y Z",                      Range::POSITIVE,     [](FileClassDef& d, const double* n) { d.pmi = _V(n[0], n[1], n[2]); }},
    {"cw",             "ZPOS ZNEG X Y",              Range::NOT_NEGATIVE, [](FileClassDef& d, const double* n) { std::copy(n, n + 4, d.cw); }},
    {"cross_sections", "X Y Z",                      Range::NOT_NEGATIVE, [](FileClassDef& d, const double* n) { d.cross_sections = _V(n[0], n[1], n[2]); }},
    {"rot_drag",       "X Y Z",                      Range::NOT_NEGATIVE, [](FileClassDef& d, const double* n) { d.rot_drag = _V(n[0], n[1], n[2]); }},
    {"friction",       "STATIC SLIDING",             Range::NOT_NEGATIVE, [](FileClassDef& d, const double* n) { d.static_friction = n[0]; d.sliding_friction = n[1]; }},
    {"touchdown",      "X1 Y1 Z1 X2 Y2 Z2 X3 Y3 Z3", Range::ANY,          [](FileClassDef& d, const double* n) { for (int i = 0; i < 3; ++i) d.touchdown[i] = _V(n[3 * i], n[3 * i + 1], n[3 * i + 2]); }},
    {"tank",           "KG",                         Range::POSITIVE,     [](FileClassDef& d, const double* n) { d.tank = n[0]; }},
};
// clang-format on
// The most numbers of a line: a touchdown line's nine.
constexpr size_t MAX_NUMBERS = 9;

// A count in words, as the messages give it: "no", "one", ... "nine", then digits.
std::string count_name(size_t n) {
    static const char* const NAMES[] = {"no",   "one", "two",   "three", "four",
                                        "five", "six", "seven", "eight", "nine"};
    return n < std::size(NAMES) ? NAMES[n] : std::to_string(n);
}

// Reads `words` as numbers into `n`: as many as `names` (the names of the numbers, which the
// messages give), number i within `ranges[i]`; false with what is wrong of the key `key`, whose
// form `needs` states ("\"pmi\" needs three numbers: X Y Z").
bool read_numbers(const std::string& key, const std::string& needs,
                  const std::vector<std::string>& words, const std::vector<std::string>& names,
                  const std::vector<Range>& ranges, double* n, Error& error) {
    if (words.size() != names.size()) {
        error = Error(needs + " (it has " + count_name(words.size()) + ")");
        return false;
    }
    for (size_t i = 0; i < words.size(); ++i) {
        if (!parse_double(words[i], n[i])) {
            error = Error(needs + "; \"" + shown(words[i]) + "\" is not a number");
            return false;
        }
        const Range range = ranges[i];
        const bool within = range == Range::ANY || (range == Range::POSITIVE && n[i] > 0) ||
                            (range == Range::NOT_NEGATIVE && n[i] >= 0);
        if (!within) {
            const std::string what = "\"" + key + "\"" + (names.size() == 1 ? "" : " " + names[i]);
            error = Error(what + " must be " +
                          (range == Range::POSITIVE ? "more than 0" : "0 or more") + ", not " +
                          shown(words[i]));
            return false;
        }
    }
    return true;
}

// Reads a figure key's value into `n`.
bool read_figure(const FigureKey& row, const std::string& value, double* n, Error& error) {
    const std::vector<std::string> names = split_words(row.words);
    const std::string needs = std::string("\"") + row.key + "\" needs " + count_name(names.size()) +
                              (names.size() == 1 ? " number: " : " numbers: ") + row.words;
    return read_numbers(row.key, needs, split_words(value), names,
                        std::vector<Range>(names.size(), row.range), n, error);
}

// Reads a thruster line's value: a group name and eight numbers.
bool read_thruster(const std::string& value, FileThruster& t, Error& error) {
    static const std::vector<std::string> NAMES = {"PX", "PY", "PZ",        "DX",
                                                   "DY", "DZ", "MAXTHRUST", "ISP"};
    static const std::vector<Range> RANGES = {Range::ANY,      Range::ANY,     Range::ANY,
                                              Range::ANY,      Range::ANY,     Range::ANY,
                                              Range::POSITIVE, Range::POSITIVE};
    const std::string needs =
        "\"thruster\" needs a group and eight numbers: GROUP PX PY PZ DX DY DZ MAXTHRUST ISP";
    std::vector<std::string> words = split_words(value);
    if (words.size() != NAMES.size() + 1) {
        error = Error(needs + " (it has " + count_name(words.size()) + " words)");
        return false;
    }
    const int group = script_group_type(words[0]);
    if (group < 0) {
        error = Error("\"thruster\" GROUP \"" + shown(words[0]) +
                      "\" is none of main, retro, hover, pitchup, pitchdown, yawleft, yawright, "
                      "bankleft, bankright, left, right, up, down, forward, back");
        return false;
    }
    words.erase(words.begin());
    double n[8];
    if (!read_numbers("thruster", needs, words, NAMES, RANGES, n, error)) return false;
    t.group = static_cast<THGROUP_TYPE>(group);
    t.pos = _V(n[0], n[1], n[2]);
    t.dir = unit_vector(_V(n[3], n[4], n[5]));
    if (!(length(t.dir) > 0)) {
        error = Error("the thruster's direction is (0, 0, 0)");
        return false;
    }
    t.max_thrust = n[6];
    t.isp = n[7];
    return true;
}

// Reads the figures of a class without a module from its lines (all but its module, keys and
// dock lines) into `def`, with the defaults (class_config.h) where a key is left out; false with
// the line at fault in `error`. Each line that is no figure gives a warning in `warnings`.
bool read_file_class(const std::string& file, const std::vector<FigureLine>& lines,
                     FileClassDef& def, std::vector<std::string>& warnings, Error& error) {
    int seen[std::size(FIGURE_KEYS)] = {};  // the line of each key, 0 while not seen
    int first_thruster = 0;
    for (const FigureLine& l : lines) {
        const auto fail = [&] {
            error.file = file;
            error.line = l.line;
            return false;
        };
        if (l.key == "thruster") {
            FileThruster t;
            if (!read_thruster(l.value, t, error)) return fail();
            def.thrusters.push_back(t);
            if (!first_thruster) first_thruster = l.line;
            continue;
        }
        const FigureKey* row = nullptr;
        for (const FigureKey& k : FIGURE_KEYS)
            if (l.key == k.key) row = &k;
        if (!row) {
            warnings.push_back(
                format("vek2sim: %s:%d: warning: a class without a module does not "
                       "read \"%s\"; line passed over",
                       file.c_str(), l.line, shown(l.text).c_str()));
            continue;
        }
        const size_t at = static_cast<size_t>(row - FIGURE_KEYS);
        if (seen[at]) {
            error = Error("\"" + l.key + "\" is given twice (first on line " +
                          std::to_string(seen[at]) + ")");
            return fail();
        }
        seen[at] = l.line;
        double n[MAX_NUMBERS];
        if (!read_figure(*row, l.value, n, error)) return fail();
        if (l.key == "friction" && n[0] < n[1]) {
            error =
                Error("\"friction\" STATIC must be at least SLIDING, not " +
                      shown(split_words(l.value)[0]) + " below " + shown(split_words(l.value)[1]));
            return fail();
        }
        row->store(def, n);
    }
    const auto given = [&](const char* key) {
        for (size_t i = 0; i < std::size(FIGURE_KEYS); ++i)
            if (std::string_view(FIGURE_KEYS[i].key) == key) return seen[i] > 0;
        return false;
    };
    if (!given("mass")) {
        error = Error(file, 0, "a class without a module needs a mass (\"mass = KG\")");
        return false;
    }
    if (first_thruster && !given("tank")) {
        error = Error(file, first_thruster,
                      "a thruster needs the class's tank, and it has no \"tank = KG\" line");
        return false;
    }
    // The defaults: a solid ball of radius `size`, with no drag, standing on a triangle under it.
    const double r = def.size;
    if (!given("pmi")) def.pmi = _V(0.4 * r * r, 0.4 * r * r, 0.4 * r * r);
    if (!given("cross_sections")) {
        const double disc = PI * r * r;
        def.cross_sections = _V(disc, disc, disc);
    }
    if (!given("friction")) def.static_friction = def.sliding_friction = 0.5;
    if (!given("touchdown")) {
        def.touchdown[0] = _V(0, -r, r / 2);
        def.touchdown[1] = _V(-r / 2, -r, -r / 2);
        def.touchdown[2] = _V(r / 2, -r, -r / 2);
    }
    return true;
}

}  // namespace

bool is_plain_file_name(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name) {
        if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.')) return false;
    }
    return true;
}

ClassRegistry::~ClassRegistry() {
    classes_.clear();
    for (auto& [name, module] : modules_) {
        if (module->handle) platform::unload_module(module->handle);
    }
}

void ClassRegistry::add_builtin_module(const std::string& name, OvcInitFunc init,
                                       OvcExitFunc exit) {
    auto m = std::make_unique<VesselModule>();
    m->name = name;
    m->init = init;
    m->exit = exit;
    modules_[lower(name)] = std::move(m);
}

VesselModule* ClassRegistry::module(const std::string& name, const std::string& file, int line,
                                    Error& error) {
    auto found = modules_.find(lower(name));
    if (found != modules_.end()) return found->second.get();

    std::string host_name = "modules\\" + name + ".dll";
    std::string reason;
    platform::ModuleHandle handle = platform::load_module(host_name.c_str(), &reason);
    if (!handle) {
        error = {file, line,
                 "module \"" + name + "\" does not load (" + platform::native_path(host_name) +
                     "): " + reason};
        return nullptr;
    }
    auto m = std::make_unique<VesselModule>();
    m->name = name;
    m->handle = handle;
    m->init = reinterpret_cast<OvcInitFunc>(platform::resolve_symbol(handle, "ovcInit"));
    m->exit = reinterpret_cast<OvcExitFunc>(platform::resolve_symbol(handle, "ovcExit"));
    if (!m->init || !m->exit) {
        error = {file, line,
                 "module \"" + name + "\" exports no " + (m->init ? "ovcExit" : "ovcInit")};
        platform::unload_module(handle);
        return nullptr;
    }
    VesselModule* result = m.get();
    modules_[lower(name)] = std::move(m);
    return result;
}

const VesselClass* ClassRegistry::load(const std::string& class_name, Error& error) {
    auto found = classes_.find(lower(class_name));
    if (found != classes_.end()) return found->second.get();

    if (!is_plain_file_name(class_name)) {
        const std::string quoted = shown(class_name);
        error = Error("\"" + quoted + "\" is not a vessel class name");
        return nullptr;
    }
    auto vc = std::make_unique<VesselClass>();
    vc->name = class_name;
    vc->cfg_file = "config\\vessels\\" + class_name + ".cfg";
    std::string cfg_path = platform::native_path(vc->cfg_file);
    std::string text, reason;
    if (!platform::read_file(vc->cfg_file.c_str(), text, MAX_INPUT_BYTES, &reason)) {
        // A config that is there but does not read is not an unknown class.
        error = platform::file_exists(vc->cfg_file.c_str())
                    ? Error(cfg_path, 0, "cannot read the class config: " + reason)
                    : Error("unknown vessel class \"" + shown(class_name) + "\": no " + cfg_path);
        return nullptr;
    }

    std::string module_name;
    int module_line = 0;
    std::vector<FigureLine> figures;  // what a class without a module reads
    for (const auto& [line, line_no] : content_lines(text, "#;")) {
        auto eq = line.find('=');
        if (eq == std::string::npos) {
            figures.push_back({line, "", "", line_no});
            continue;
        }
        std::string key = lower(trim(line.substr(0, eq)));
        std::string value = trim(line.substr(eq + 1));
        if (key == "module") {
            module_name = value;
            module_line = line_no;
        } else if (key == "keys") {
            vc->scenario_keys = split_words(value);
        } else if (key == "dock") {
            DockPort port;
            if (!read_dock_port(value, port, error)) {
                error.file = cfg_path;
                error.line = line_no;
                return nullptr;
            }
            vc->dock_ports.push_back(port);
        } else {
            figures.push_back({line, key, value, line_no});
        }
    }
    if (!module_line) {
        FileClassDef def;
        std::vector<std::string> warnings;
        if (!read_file_class(cfg_path, figures, def, warnings, error)) return nullptr;
        // Given once the whole file reads good, so that a bad one gets its one message.
        for (const std::string& w : warnings) warn(w);
        vc->file = std::move(def);
        vc->module = &file_module_;
    } else {
        if (module_name.empty()) {
            error = {cfg_path, module_line, "\"module\" needs a module name"};
            return nullptr;
        }
        if (!is_plain_file_name(module_name)) {
            const std::string quoted_module = shown(module_name);
            error = {cfg_path, module_line, "\"" + quoted_module + "\" is not a module name"};
            return nullptr;
        }
        vc->module = module(module_name, cfg_path, module_line, error);
        if (!vc->module) return nullptr;
    }
    VesselClass* result = vc.get();
    classes_[lower(class_name)] = std::move(vc);
    return result;
}

}  // namespace vek2sim
