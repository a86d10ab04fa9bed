#include "sim/formats/class_config.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "sim/core/text.h"
#include "sim/core/vecmath.h"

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
    for (const auto& [line, line_no] : content_lines(text, "#;")) {
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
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
        }
    }
    if (module_name.empty()) {
        error = {cfg_path, 0, "no \"module = NAME\" line"};
        return nullptr;
    }
    if (!is_plain_file_name(module_name)) {
        const std::string quoted_module = shown(module_name);
        error = {cfg_path, module_line, "\"" + quoted_module + "\" is not a module name"};
        return nullptr;
    }
    vc->module = module(module_name, cfg_path, module_line, error);
    if (!vc->module) return nullptr;
    VesselClass* result = vc.get();
    classes_[lower(class_name)] = std::move(vc);
    return result;
}

}  // namespace vek2sim
