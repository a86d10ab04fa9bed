#include "sim/formats/scenario_io.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sim/core/constants.h"
#include "sim/core/physics.h"
#include "sim/core/text.h"
#include "sim/core/vecmath.h"
#include "sim/formats/warnings.h"
#include "sim/core/world.h"
#include "sim/core/docking.h"

namespace vek2sim {

namespace {

// Reads exactly `n` numbers after the key; false when there are more, fewer or a word is not a
// number.
bool read_numbers(const std::vector<std::string>& words, size_t first, size_t n, double* out) {
    if (words.size() != first + n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (!parse_double(words[first + i], out[i])) return false;
    }
    return true;
}

void fail(LoadState& s, const std::string& message) {
    if (!s.error.empty()) return;
    s.error = {s.reader ? s.reader->file : std::string(), s.reader ? s.reader->current_line : 0,
               message};
}

// Angles in the host lines (longitude, heading, Euler angles), degrees: the simulator writes
// them within a turn either way.
constexpr double MAX_ANGLE = 360;

bool within(double x, double max) {
    return std::isfinite(x) && std::fabs(x) <= max;
}

// The length of a vector of finite numbers, found without overflow however large they are.
double magnitude(const VECTOR3& v) {
    const double big = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    if (!(big > 0) || !std::isfinite(big)) return big;
    const VECTOR3 u = scale(v, 1 / big);
    return big * std::sqrt(dot(u, u));
}

// Why the vector of a "pos", "vel" or "vrot" line (host units) cannot be taken, or empty.
std::string vector_problem(const std::string& key, const VECTOR3& v) {
    const bool finite = std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    if (key == "pos" && !(finite && magnitude(v) <= MAX_DISTANCE))
        return format("\"pos\" is at most %g m from the body's centre", MAX_DISTANCE);
    if (key == "vel" && !(finite && magnitude(v) <= MAX_SPEED))
        return format("\"vel\" is a speed of at most %g m/s", MAX_SPEED);
    if (key == "vrot" && !(finite && magnitude(v) <= MAX_TURN_RATE))
        return format("\"vrot\" is a turn rate of at most %g degrees per second",
                      MAX_TURN_RATE / DEG);
    return {};
}

}  // namespace

ScenarioReader::ScenarioReader(std::string file_, const SourceLines& l)
    : FileObject(SCENARIO_IN), file(std::move(file_)), lines(l) {}

char* ScenarioReader::next() {
    if (next_index >= lines.size()) return nullptr;
    buffer = lines[next_index].first;
    current_line = lines[next_index].second;
    ++next_index;
    return buffer.data();
}

void ScenarioWriter::write(const char* item, const char* value) {
    text += "  ";
    text += item ? item : "";
    if (value && *value) {
        text += ' ';
        text += value;
    }
    text += '\n';
}

void parse_host_line(World& world, LoadState& s, const char* line) {
    if (!line) return;
    std::vector<std::string> words = split_words(line);
    if (words.empty()) return;
    std::string key = lower(words[0]);
    double v[4];

    if (key == "landed") {
        if (words.size() != 5 || !read_numbers(words, 2, 3, v)) {
            fail(s, "\"landed\" needs a body, a longitude, a latitude and a heading in degrees");
            return;
        }
        const Body* body = world.bodies().named(words[1]);
        if (!body) {
            fail(s, "unknown body \"" + words[1] + "\"");
            return;
        }
        if (!within(v[1], 90)) {
            fail(s, "latitude " + words[3] + " is outside -90 to 90 degrees");
            return;
        }
        if (!within(v[0], MAX_ANGLE) || !within(v[2], MAX_ANGLE)) {
            fail(s, format("the longitude and the heading are -%g to %g degrees", MAX_ANGLE,
                           MAX_ANGLE));
            return;
        }
        s.landed = true;
        s.landed_line = s.reader ? s.reader->current_line : 0;
        s.body = body;
        s.longitude = v[0] * DEG;
        s.latitude = v[1] * DEG;
        s.heading = v[2] * DEG;
    } else if (key == "prop") {
        long index = -1;
        double mass = 0;
        size_t tanks = s.vessel ? s.vessel->def.propellants.size() : 0;
        if (words.size() != 3 || !parse_int(words[1], index) || !parse_double(words[2], mass)) {
            fail(s, "\"prop\" needs a tank number and a mass in kg");
            return;
        }
        if (index < 0 || static_cast<size_t>(index) >= tanks) {
            fail(s, format("the vessel has no tank %ld (it has %zu)", index, tanks));
            return;
        }
        const double max_mass = s.vessel->def.propellants[static_cast<size_t>(index)].max_mass;
        // A full tank is saved to the gram, which may round it up by half a gram.
        if (!(mass >= 0 && mass <= max_mass + 0.0005)) {
            fail(s, format("tank %ld holds 0 to %g kg, not %s", index, max_mass, words[2].c_str()));
            return;
        }
        s.propellant.emplace_back(static_cast<int>(index), std::min(mass, max_mass));
    } else if (key == "dock") {
        long port = -1, other_port = -1;
        if (words.size() != 4 || !parse_int(words[1], port) || !parse_int(words[3], other_port) ||
            port < 0 || other_port < 0) {
            fail(s, "\"dock\" needs a port, the vessel docked there and its port (ports 0, 1, ...)");
            return;
        }
        const size_t ports = s.vessel ? s.vessel->def.docks.size() : 0;
        if (static_cast<size_t>(port) >= ports) {
            fail(s, format("the vessel has no port %ld (it has %zu)", port, ports));
            return;
        }
        s.docks.push_back({s.reader ? s.reader->file : std::string(), s.reader ? s.reader->current_line : 0,
                           static_cast<UINT>(port), words[2], static_cast<UINT>(other_port)});
    } else if (key == "body") {
        const Body* body = words.size() == 2 ? world.bodies().named(words[1]) : nullptr;
        if (!body) {
            fail(s, words.size() == 2 ? "unknown body \"" + words[1] + "\"" : "\"body\" needs a body name");
            return;
        }
        s.body = body;
    } else if (key == "pos" || key == "vel" || key == "att" || key == "vrot") {
        if (!read_numbers(words, 1, 3, v)) {
            fail(s, "\"" + key + "\" needs three numbers");
            return;
        }
        VECTOR3 value = _V(v[0], v[1], v[2]);
        if (key == "att" &&
            !(within(v[0], MAX_ANGLE) && within(v[1], MAX_ANGLE) && within(v[2], MAX_ANGLE))) {
            fail(s, format("\"att\" angles are -%g to %g degrees", MAX_ANGLE, MAX_ANGLE));
            return;
        }
        const std::string problem = vector_problem(key, key == "vrot" ? scale(value, DEG) : value);
        if (!problem.empty()) {
            fail(s, problem + ", not " + words[1] + " " + words[2] + " " + words[3]);
            return;
        }
        if (key == "pos") {
            s.rpos = value;
            s.free_flight = true;
            s.free_line = s.reader ? s.reader->current_line : 0;
        } else if (key == "vel") {
            s.rvel = value;
            s.free_flight = true;
            s.free_line = s.reader ? s.reader->current_line : 0;
        } else if (key == "att") {
            s.arot = _V(v[0] * DEG, v[1] * DEG, v[2] * DEG);
        } else {
            s.vrot = _V(v[0] * DEG, v[1] * DEG, v[2] * DEG);
        }
    } else {
        const Vessel* vessel = s.vessel;
        if (vessel && vessel->vclass) {
            for (const std::string& k : vessel->vclass->scenario_keys) {
                if (iequals(k, words[0])) return;
            }
        }
        std::string where = s.reader ? s.reader->file + ":" + std::to_string(s.reader->current_line)
                                     : std::string("scenario");
        warn(format("vek2sim: %s: warning: %s does not read \"%s\"; line passed over",
                    where.c_str(), vessel ? vessel->name.c_str() : "the vessel",
                    trim(line).c_str()));
        // Kept to be saved back: a scenario opened and saved where the module or its add-on is
        // missing (its crew lines) loses nothing. A line break that a module put into the line
        // would split it in the saved file, so it is written as a blank.
        std::string kept = trim(line);
        std::replace(kept.begin(), kept.end(), '\n', ' ');
        s.kept.push_back(std::move(kept));
    }
}

bool apply_dock_lines(World& world, Vessel& v, const std::vector<DockLine>& lines, Error& error) {
    for (const DockLine& d : lines) {
        Vessel* other = world.find(d.other);
        if (!other) {
            error = {d.file, d.line, "no vessel \"" + d.other + "\" in the scenario to dock to"};
            return false;
        }
        const DockPort& port = v.def.docks[d.port];
        if (port.mate == other->handle && port.mate_port == static_cast<int>(d.other_port)) continue;
        Error reason;
        if (!dock(world, v, d.port, *other, d.other_port, reason)) {
            error = {d.file, d.line, reason.text()};
            return false;
        }
    }
    return true;
}

namespace {

void write_propellant(const Vessel& v, ScenarioWriter& out) {
    for (size_t i = 0; i < v.def.propellants.size(); ++i)
        out.write("prop", format("%zu %.3f", i, v.def.propellants[i].mass).c_str());
}

// A docked pair is saved once, in the block of the vessel that comes first.
void write_docks(const Vessel& v, ScenarioWriter& out) {
    if (!v.world) return;
    const size_t own = v.world->vessels().index_of(v);
    for (size_t p = 0; p < v.def.docks.size(); ++p) {
        const Vessel* mate = docked_at(*v.world, v, p);
        if (!mate || v.world->vessels().index_of(*mate) <= own) continue;
        out.write("dock", format("%zu %s %d", p, mate->name.c_str(), v.def.docks[p].mate_port).c_str());
    }
}

}  // namespace

void write_host_lines(const Vessel& v, ScenarioWriter& out) {
    // The last guard of the physics' bounds: a state that a scenario could not load again is
    // not written at all, and the save is refused.
    if (const char* fault = state_fault(v)) {
        if (out.error.empty()) out.error = Error(v.name + " has a " + fault + ", which no scenario could load");
        return;
    }
    const std::string body = v.body ? v.body->name : "Moon";
    if (v.status == LANDED) {
        // Longitude and heading are written within a turn either way, however far they turned.
        out.write("landed",
                  format("%s %.6f %.6f %.6f", body.c_str(), std::fmod(v.longitude, 2 * PI) / DEG,
                         v.latitude / DEG, std::fmod(v.heading, 2 * PI) / DEG)
                      .c_str());
        write_propellant(v, out);
        write_docks(v, out);
        return;
    }
    out.write("body", body.c_str());
    out.write("pos", format("%.3f %.3f %.3f", v.rpos.x, v.rpos.y, v.rpos.z).c_str());
    out.write("vel", format("%.4f %.4f %.4f", v.rvel.x, v.rvel.y, v.rvel.z).c_str());
    VECTOR3 arot = matrix_to_euler(v.rot);
    out.write("att", format("%.6f %.6f %.6f", arot.x / DEG, arot.y / DEG, arot.z / DEG).c_str());
    out.write("vrot", format("%.6f %.6f %.6f", v.vrot.x / DEG, v.vrot.y / DEG, v.vrot.z / DEG).c_str());
    write_propellant(v, out);
    write_docks(v, out);
}

void write_kept_lines(const Vessel& v, ScenarioWriter& out) {
    for (const std::string& line : v.kept_lines) {
        // Indented like the other lines of the block, unless that would make it longer than a
        // scenario line may be: the save must load again.
        if (line.size() + 2 <= MAX_LINE_CHARS) {
            out.write(line.c_str(), nullptr);
        } else {
            out.text += line + '\n';
        }
    }
}

bool load_vessel_state(World& world, Vessel& v, const std::string& file, const SourceLines& lines,
                       Error& error, std::vector<DockLine>* pending) {
    ScenarioReader reader(file, lines);
    LoadState state;
    state.vessel = &v;
    state.reader = &reader;
    world.events().record(v.name, "clbkLoadStateEx");
    {
        World::Calling calling(world, &v);
        v.iface->clbkLoadStateEx(reader.handle(), &state);
    }
    if (!state.error.empty()) {
        error = state.error;
        return false;
    }
    if (state.landed && state.free_flight) {
        error = {file, std::max(state.landed_line, state.free_line),
                 "a vessel is either landed or in free flight (pos, vel), not both"};
        return false;
    }
    if (state.body) v.body = state.body;
    if (state.free_flight) {
        v.status = FLYING;
        v.rpos = state.rpos;
        v.rvel = state.rvel;
    } else {
        v.status = LANDED;
        v.longitude = state.longitude;
        v.latitude = state.latitude;
        v.heading = state.heading;
    }
    v.rot = euler_to_matrix(state.arot);
    v.vrot = state.vrot;
    v.kept_lines = std::move(state.kept);
    for (const auto& [index, mass] : state.propellant) v.def.propellants[static_cast<size_t>(index)].mass = mass;
    if (pending) {
        pending->insert(pending->end(), state.docks.begin(), state.docks.end());
        return true;
    }
    return apply_dock_lines(world, v, state.docks, error);
}

std::string saved_block(World& world, Vessel& v, Error* error, bool with_kept) {
    ScenarioWriter writer;
    world.events().record(v.name, "clbkSaveState");
    World::Calling calling(world, &v);
    v.iface->clbkSaveState(writer.handle());
    if (with_kept) write_kept_lines(v, writer);
    if (error) *error = writer.error;
    return writer.text;
}

}  // namespace vek2sim
