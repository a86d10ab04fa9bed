#include "sim/formats/scenario_io.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "sim/core/bodies.h"
#include "sim/core/constants.h"
#include "sim/core/docking.h"
#include "sim/core/geodesy.h"
#include "sim/core/physics.h"
#include "sim/core/text.h"
#include "sim/core/vecmath.h"
#include "sim/core/world.h"
#include "sim/formats/warnings.h"

namespace vek2sim {

namespace {

using Words = std::vector<std::string>;

// Reads exactly `n` numbers after the key; false when there are more, fewer or a word is not a
// number.
bool read_numbers(const Words& words, size_t first, size_t n, double* out) {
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

// The line number of the line being read, 0 when no reader hands the lines out.
int current_line(const LoadState& s) {
    return s.reader ? s.reader->current_line : 0;
}

// Angles in the host lines (longitude, heading, Euler angles), degrees: the simulator writes
// them within a turn either way.
constexpr double MAX_ANGLE = 360;
constexpr double MAX_LATITUDE = 90;  // degrees
constexpr double MAX_PITCH = 90;     // degrees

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

// --- The host lines ----------------------------------------------------------------------------

// How a row's bound holds its numbers.
enum class Check {
    NONE,    // against the vessel (its tanks, its ports) or the body table, in the row's read
    EACH,    // every number within -max to max, in the file's unit
    LENGTH,  // the vector's length at most max, in the host's unit (the physics' bounds)
};

struct Bound {
    Check check;
    double max;
};

// One host line: how the file writes it, what the reader holds it to, and both directions.
struct HostLine {
    const char* key;        // lower case; read ignoring letter case
    const char* arguments;  // the words after the key
    Bound bound;
    const char* unit;  // of the numbers, as the file has them
    double to_host;    // the file's unit in the host's (DEG for degrees, 1 for SI units)
    int decimals;      // written with so many
    // Reads a line of this key (`words` all of it, the key first) into `s`; false with what is
    // wrong in `error`, leaving `s` as it was.
    bool (*read)(const HostLine& row, World& world, LoadState& s, const Words& words, Error& error);
    // Writes the vessel's lines of this key: none when they do not fit its state, one, or one
    // for each tank or port.
    void (*write)(const HostLine& row, const Vessel& v, ScenarioWriter& out);
};

// Whether a vector in the file's unit is within the row's bound.
bool within_bound(const HostLine& row, const VECTOR3& v) {
    switch (row.bound.check) {
        case Check::EACH:
            return within(v.x, row.bound.max) && within(v.y, row.bound.max) &&
                   within(v.z, row.bound.max);
        case Check::LENGTH: {
            const VECTOR3 host = scale(v, row.to_host);
            const bool finite =
                std::isfinite(host.x) && std::isfinite(host.y) && std::isfinite(host.z);
            return finite && magnitude(host) <= row.bound.max;
        }
        case Check::NONE:
            break;
    }
    return true;
}

// The largest length a LENGTH row takes, in the file's unit.
double file_max(const HostLine& row) {
    return row.bound.max / row.to_host;
}

// The three numbers of a vector line into `value`, in the file's unit; false with what is
// wrong in `error` when they are not three numbers.
bool read_three(const HostLine& row, const Words& words, VECTOR3& value, Error& error) {
    double v[3];
    if (!read_numbers(words, 1, 3, v)) {
        error = Error(format("\"%s\" needs three numbers", row.key));
        return false;
    }
    value = _V(v[0], v[1], v[2]);
    return true;
}

// ", not X Y Z": the words of a vector line beyond its bound, at the end of the message.
std::string not_words(const Words& words) {
    std::string out = ", not";
    for (size_t i = 1; i <= 3; ++i) {
        out += ' ';
        out += shown(words[i]);
    }
    return out;
}

// The name of the body a vessel's lines are relative to: the world's default body for a vessel
// that has none.
std::string body_name(const Vessel& v) {
    if (v.body) return v.body->name;
    // A vessel record outside any world (a test's) has no default body to go by.
    return v.world ? v.world->bodies().default_body()->name : "Moon";
}

// The body that a landed or flying line names (its second word) and the latitude it gives (its
// fourth), checked: null with what is wrong.
const Body* place_body(const HostLine& row, const World& world, const Words& words, double latitude,
                       Error& error) {
    const Body* body = world.bodies().named(words[1]);
    if (!body) {
        error = Error("unknown body \"" + shown(words[1]) + "\"");
        return nullptr;
    }
    if (!within(latitude, MAX_LATITUDE)) {
        error = Error(format("latitude %s is outside -%g to %g %s", shown(words[3]).c_str(),
                             MAX_LATITUDE, MAX_LATITUDE, row.unit));
        return nullptr;
    }
    return body;
}

bool read_landed(const HostLine& row, World& world, LoadState& s, const Words& words,
                 Error& error) {
    double v[3];
    if (words.size() != 5 || !read_numbers(words, 2, 3, v)) {
        error = Error(format("\"%s\" needs a body, a longitude, a latitude and a heading in %s",
                             row.key, row.unit));
        return false;
    }
    const Body* body = place_body(row, world, words, v[1], error);
    if (!body) return false;
    if (!within(v[0], row.bound.max) || !within(v[2], row.bound.max)) {
        error = Error(format("the longitude and the heading are -%g to %g %s", row.bound.max,
                             row.bound.max, row.unit));
        return false;
    }
    s.landed = true;
    s.landed_line = current_line(s);
    s.body = body;
    s.longitude = v[0] * row.to_host;
    s.latitude = v[1] * row.to_host;
    s.heading = v[2] * row.to_host;
    return true;
}

void write_landed(const HostLine& row, const Vessel& v, ScenarioWriter& out) {
    if (v.status != LANDED) return;
    // Longitude and heading are written within a turn either way, however far they turned.
    const int d = row.decimals;
    out.write(row.key,
              format("%s %.*f %.*f %.*f", body_name(v).c_str(), d,
                     std::fmod(v.longitude, 2 * PI) / row.to_host, d, v.latitude / row.to_host, d,
                     std::fmod(v.heading, 2 * PI) / row.to_host)
                  .c_str());
}

// The flying line: a place over the ground (longitude, latitude, the origin's height), an
// attitude to the local horizon and a velocity relative to the turning ground, turned into the
// position, velocity and rotation in global axes that the physics keeps.
bool read_flying(const HostLine& row, World& world, LoadState& s, const Words& words,
                 Error& error) {
    const size_t numbers = words.size() < 2 ? 0 : words.size() - 2;
    double v[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    if ((numbers != 3 && numbers != 6 && numbers != 9) || !read_numbers(words, 2, numbers, v)) {
        error =
            Error(format("\"%s\" needs a body, a longitude, a latitude (%s) and a height (m), "
                         "then a heading, a pitch and a bank (%s), then a velocity north, "
                         "east and up (m/s)",
                         row.key, row.unit, row.unit));
        return false;
    }
    const Body* body = place_body(row, world, words, v[1], error);
    if (!body) return false;
    if (!within(v[4], MAX_PITCH)) {
        error = Error(format("pitch %s is outside -%g to %g %s", shown(words[6]).c_str(), MAX_PITCH,
                             MAX_PITCH, row.unit));
        return false;
    }
    if (!within(v[0], row.bound.max) || !within(v[3], row.bound.max) ||
        !within(v[5], row.bound.max)) {
        error = Error(format("the longitude, the heading and the bank are -%g to %g %s",
                             row.bound.max, row.bound.max, row.unit));
        return false;
    }
    // From the body's centre out to the physics' bound (from the equator, the farthest point of
    // the surface from the centre).
    const double deepest = height_above_surface(*body, _V(0, 0, 0));
    const double highest = MAX_DISTANCE - length(surface_point(*body, 0, 0, 0));
    if (!(v[2] >= deepest && v[2] <= highest)) {
        error = Error(format("the height is %g to %g m over the surface, not %s", deepest, highest,
                             shown(words[4]).c_str()));
        return false;
    }
    const double lon = v[0] * row.to_host, lat = v[1] * row.to_host;
    const VECTOR3 rpos = to_global_axes(*body, surface_point(*body, lon, lat, v[2]));
    const Horizon hz = horizon(lon, lat);
    const VECTOR3 over_ground =
        add(add(scale(hz.north, v[6]), scale(hz.east, v[7])), scale(hz.up, v[8]));
    const VECTOR3 rvel = add(to_global_axes(*body, over_ground), ground_velocity(*body, rpos));
    if (!(magnitude(rvel) <= MAX_SPEED)) {
        error =
            Error(format("\"%s\" is a speed of at most %g m/s relative to the body, the "
                         "ground's turning included",
                         row.key, MAX_SPEED));
        return false;
    }
    s.flying = true;
    s.flying_line = current_line(s);
    s.flying_body = body;
    s.rpos = rpos;
    s.rvel = rvel;
    s.rot = rotation_to_global_axes(
        *body,
        horizon_attitude(lon, lat, v[3] * row.to_host, v[4] * row.to_host, v[5] * row.to_host));
    return true;
}

// Read only: a save writes the state a flying line made as pos, vel and att.
void write_flying(const HostLine&, const Vessel&, ScenarioWriter&) {}

bool read_body(const HostLine& row, World& world, LoadState& s, const Words& words, Error& error) {
    const Body* body = words.size() == 2 ? world.bodies().named(words[1]) : nullptr;
    if (!body) {
        error = Error(words.size() == 2 ? "unknown body \"" + shown(words[1]) + "\""
                                        : format("\"%s\" needs a body name", row.key));
        return false;
    }
    s.body = body;
    s.body_line = current_line(s);
    return true;
}

void write_body(const HostLine& row, const Vessel& v, ScenarioWriter& out) {
    if (v.status == LANDED) return;
    out.write(row.key, body_name(v).c_str());
}

// Writes a vector of the host's unit as the row's line, in the file's unit.
void write_vector(const HostLine& row, const VECTOR3& host, ScenarioWriter& out) {
    const int d = row.decimals;
    out.write(row.key, format("%.*f %.*f %.*f", d, host.x / row.to_host, d, host.y / row.to_host, d,
                              host.z / row.to_host)
                           .c_str());
}

bool read_pos(const HostLine& row, World&, LoadState& s, const Words& words, Error& error) {
    VECTOR3 value;
    if (!read_three(row, words, value, error)) return false;
    if (!within_bound(row, value)) {
        error = Error(format("\"%s\" is at most %g %s from the body's centre", row.key,
                             file_max(row), row.unit) +
                      not_words(words));
        return false;
    }
    s.rpos = scale(value, row.to_host);
    s.free_flight = true;
    s.has_pos = true;
    s.free_line = current_line(s);
    return true;
}

void write_pos(const HostLine& row, const Vessel& v, ScenarioWriter& out) {
    if (v.status != LANDED) write_vector(row, v.rpos, out);
}

bool read_vel(const HostLine& row, World&, LoadState& s, const Words& words, Error& error) {
    VECTOR3 value;
    if (!read_three(row, words, value, error)) return false;
    if (!within_bound(row, value)) {
        error =
            Error(format("\"%s\" is a speed of at most %g %s", row.key, file_max(row), row.unit) +
                  not_words(words));
        return false;
    }
    s.rvel = scale(value, row.to_host);
    s.free_flight = true;
    s.free_line = current_line(s);
    return true;
}

void write_vel(const HostLine& row, const Vessel& v, ScenarioWriter& out) {
    if (v.status != LANDED) write_vector(row, v.rvel, out);
}

bool read_att(const HostLine& row, World&, LoadState& s, const Words& words, Error& error) {
    VECTOR3 value;
    if (!read_three(row, words, value, error)) return false;
    if (!within_bound(row, value)) {
        error = Error(format("\"%s\" angles are -%g to %g %s", row.key, row.bound.max,
                             row.bound.max, row.unit));
        return false;
    }
    s.arot = scale(value, row.to_host);
    s.has_att = true;
    s.att_line = current_line(s);
    return true;
}

void write_att(const HostLine& row, const Vessel& v, ScenarioWriter& out) {
    if (v.status != LANDED) write_vector(row, matrix_to_euler(v.rot), out);
}

bool read_vrot(const HostLine& row, World&, LoadState& s, const Words& words, Error& error) {
    VECTOR3 value;
    if (!read_three(row, words, value, error)) return false;
    if (!within_bound(row, value)) {
        error = Error(
            format("\"%s\" is a turn rate of at most %g %s", row.key, file_max(row), row.unit) +
            not_words(words));
        return false;
    }
    s.vrot = scale(value, row.to_host);
    return true;
}

void write_vrot(const HostLine& row, const Vessel& v, ScenarioWriter& out) {
    if (v.status != LANDED) write_vector(row, v.vrot, out);
}

bool read_prop(const HostLine& row, World&, LoadState& s, const Words& words, Error& error) {
    long index = -1;
    double mass = 0;
    const size_t tanks = s.vessel ? s.vessel->def.propellants.size() : 0;
    if (words.size() != 3 || !parse_int(words[1], index) || !parse_double(words[2], mass)) {
        error = Error(format("\"%s\" needs a tank number and a mass in %s", row.key, row.unit));
        return false;
    }
    if (index < 0 || static_cast<size_t>(index) >= tanks) {
        error = Error(format("the vessel has no tank %ld (it has %zu)", index, tanks));
        return false;
    }
    const double max_mass = s.vessel->def.propellants[static_cast<size_t>(index)].max_mass;
    // A full tank is saved to the gram, which may round it up by half a gram.
    if (!(mass >= 0 && mass <= max_mass + 0.0005)) {
        error = Error(format("tank %ld holds 0 to %g %s, not %s", index, max_mass, row.unit,
                             shown(words[2]).c_str()));
        return false;
    }
    s.propellant.emplace_back(static_cast<int>(index), std::min(mass, max_mass));
    return true;
}

void write_prop(const HostLine& row, const Vessel& v, ScenarioWriter& out) {
    for (size_t i = 0; i < v.def.propellants.size(); ++i)
        out.write(row.key, format("%zu %.*f", i, row.decimals, v.def.propellants[i].mass).c_str());
}

bool read_dock(const HostLine& row, World&, LoadState& s, const Words& words, Error& error) {
    long port = -1, other_port = -1;
    // The other vessel's port is checked when the pair docks; one that a port number cannot
    // hold would be cut to another port.
    if (words.size() != 4 || !parse_int(words[1], port) || !parse_int(words[3], other_port) ||
        port < 0 || other_port < 0 ||
        static_cast<unsigned long>(other_port) > std::numeric_limits<UINT>::max()) {
        error = Error(
            format("\"%s\" needs a port, the vessel docked there and its port (ports 0, 1, ...)",
                   row.key));
        return false;
    }
    const size_t ports = s.vessel ? s.vessel->def.docks.size() : 0;
    if (static_cast<size_t>(port) >= ports) {
        error = Error(format("the vessel has no port %ld (it has %zu)", port, ports));
        return false;
    }
    s.docks.push_back({s.reader ? s.reader->file : std::string(), current_line(s),
                       static_cast<UINT>(port), words[2], static_cast<UINT>(other_port)});
    return true;
}

// A docked pair is saved once, in the block of the vessel that comes first.
void write_dock(const HostLine& row, const Vessel& v, ScenarioWriter& out) {
    if (!v.world) return;
    const size_t own = v.world->vessels().index_of(v);
    for (size_t p = 0; p < v.def.docks.size(); ++p) {
        const Vessel* mate = docked_at(*v.world, v, p);
        if (!mate || v.world->vessels().index_of(*mate) <= own) continue;
        out.write(row.key,
                  format("%zu %s %d", p, mate->name.c_str(), v.def.docks[p].mate_port).c_str());
    }
}

// The host lines, in the order they are written: a landed vessel gets its landed line, one in
// free flight its body, pos, vel, att and vrot lines; then every vessel its prop and dock lines.
// "pos", "vel" and "flying" put a vessel in free flight; "body" alone does not; "flying" is
// never written. The bound of "landed" and "flying" is that of their longitude, heading and
// bank; the latitude is held to MAX_LATITUDE, the pitch to MAX_PITCH.
// clang-format off
constexpr HostLine HOST_LINES[] = {
    // key     arguments               bound                           unit                  to host  decimals
    {"landed", "BODY LON LAT HEADING", {Check::EACH, MAX_ANGLE},       "degrees",            DEG,     6, read_landed, write_landed},
    {"flying", "BODY LON LAT ALT [HEADING PITCH BANK [VNORTH VEAST VUP]]",
                                       {Check::EACH, MAX_ANGLE},       "degrees",            DEG,     6, read_flying, write_flying},
    {"body",   "BODY",                 {Check::NONE, 0},               "",                   1,       0, read_body,   write_body},
    {"pos",    "X Y Z",                {Check::LENGTH, MAX_DISTANCE},  "m",                  1,       3, read_pos,    write_pos},
    {"vel",    "X Y Z",                {Check::LENGTH, MAX_SPEED},     "m/s",                1,       4, read_vel,    write_vel},
    {"att",    "X Y Z",                {Check::EACH, MAX_ANGLE},       "degrees",            DEG,     6, read_att,    write_att},
    {"vrot",   "X Y Z",                {Check::LENGTH, MAX_TURN_RATE}, "degrees per second", DEG,     6, read_vrot,   write_vrot},
    {"prop",   "TANK MASS",            {Check::NONE, 0},               "kg",                 1,       3, read_prop,   write_prop},
    {"dock",   "PORT OTHER OTHERPORT", {Check::NONE, 0},               "",                   1,       0, read_dock,   write_dock},
};
// clang-format on

// Passes over a line that is no host line: quietly when the vessel's class reads that key
// itself, otherwise with a warning, keeping it to be saved back.
void pass_over(LoadState& s, std::string_view key, const char* line) {
    const Vessel* vessel = s.vessel;
    if (vessel && vessel->vclass) {
        for (const std::string& k : vessel->vclass->scenario_keys) {
            if (iequals(k, key)) return;
        }
    }
    std::string where = s.reader ? s.reader->file + ":" + std::to_string(s.reader->current_line)
                                 : std::string("scenario");
    warn(format("vek2sim: %s: warning: %s does not read \"%s\"; line passed over", where.c_str(),
                vessel ? shown(vessel->name).c_str() : "the vessel", shown(trim(line)).c_str()));
    // Kept to be saved back: a scenario opened and saved where the module or its add-on is
    // missing (its crew lines) loses nothing. A line break that a module put into the line
    // would split it in the saved file, so it is written as a blank.
    std::string kept = trim(line);
    std::replace(kept.begin(), kept.end(), '\n', ' ');
    s.kept.push_back(std::move(kept));
}

// A vessel at `rpos` (relative to the body, global axes) standing level to its local horizon,
// facing north: its right, up and forward axes east, up and north.
MATRIX3 level_rotation(const Body& body, const VECTOR3& rpos) {
    const Geodetic g = geodetic(body, to_body_axes(body, rpos));
    return rotation_to_global_axes(body, horizon_attitude(g.lon, g.lat, 0, 0, 0));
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

void ScenarioWriter::write_own(const char* item, const char* value) {
    write(item, value);
    own_lines.emplace_back(item ? item : "", value ? value : "");
}

void parse_host_line(World& world, LoadState& s, const char* line) {
    if (!line) return;
    // The key alone finds the row; the line is split into its words only for a host line.
    const std::string_view key = first_word(line);
    if (key.empty()) return;
    for (const HostLine& row : HOST_LINES) {
        if (!iequals(key, row.key)) continue;
        Error wrong;
        if (!row.read(row, world, s, split_words(line), wrong)) fail(s, wrong.message);
        return;
    }
    pass_over(s, key, line);
}

bool apply_dock_lines(World& world, Vessel& v, const std::vector<DockLine>& lines, Error& error) {
    for (const DockLine& d : lines) {
        Vessel* other = world.find(d.other);
        if (!other) {
            error = {d.file, d.line,
                     "no vessel \"" + shown(d.other) + "\" in the scenario to dock to"};
            return false;
        }
        const DockPort& port = v.def.docks[d.port];
        if (port.mate == other->handle && port.mate_port == static_cast<int>(d.other_port))
            continue;
        Error reason;
        if (!dock(world, v, d.port, *other, d.other_port, reason)) {
            error = {d.file, d.line, reason.text()};
            return false;
        }
    }
    return true;
}

void write_host_lines(const Vessel& v, ScenarioWriter& out) {
    // The last guard of the physics' bounds: a state that a scenario could not load again is
    // not written at all, and the save is refused.
    if (const char* fault = state_fault(v)) {
        if (out.error.empty())
            out.error = Error(v.name + " has a " + fault + ", which no scenario could load");
        return;
    }
    for (const HostLine& row : HOST_LINES) row.write(row, v, out);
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
    if (state.landed && (state.free_flight || state.flying)) {
        error = {file, std::max({state.landed_line, state.free_line, state.flying_line}),
                 "a vessel is either landed or in free flight (flying, pos, vel), not both"};
        return false;
    }
    if (state.flying && (state.free_flight || state.has_att)) {
        error = {file, std::max({state.flying_line, state.free_line, state.att_line}),
                 "a \"flying\" line gives the position, the velocity and the attitude: not with "
                 "pos, vel or att"};
        return false;
    }
    if (state.flying && state.body && state.body != state.flying_body) {
        error = {file, std::max(state.flying_line, state.body_line),
                 "the \"flying\" line is over " + state.flying_body->name + ", the \"body\" line " +
                     state.body->name};
        return false;
    }
    if (state.flying || state.body) v.body = state.flying ? state.flying_body : state.body;
    if (state.free_flight || state.flying) {
        v.status = FLYING;
        v.rpos = state.rpos;
        v.rvel = state.rvel;
    } else {
        v.status = LANDED;
        v.longitude = state.longitude;
        v.latitude = state.latitude;
        v.heading = state.heading;
    }
    if (state.flying) {
        v.rot = state.rot;
    } else if (state.has_pos && !state.has_att && v.body) {
        v.rot = level_rotation(*v.body, v.rpos);
    } else {
        v.rot = euler_to_matrix(state.arot);
    }
    v.vrot = state.vrot;
    v.kept_lines = std::move(state.kept);
    for (const auto& [index, mass] : state.propellant)
        v.def.propellants[static_cast<size_t>(index)].mass = mass;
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

std::vector<std::pair<std::string, std::string>> own_lines(World& world, Vessel& v) {
    ScenarioWriter writer;
    world.events().record(v.name, "clbkSaveState");
    World::Calling calling(world, &v);
    v.iface->clbkSaveState(writer.handle());
    return std::move(writer.own_lines);
}

}  // namespace vek2sim
