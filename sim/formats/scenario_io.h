// The file handles that a module's scenario callbacks receive, and the simulator's own scenario
// lines ("host lines") for a vessel: where it is, how it moves, its propellant and its docking.
//
// The host lines are the rows of one table (HOST_LINES in scenario_io.cpp) that the reader
// (parse_host_line) and the writer (write_host_lines) both go by. A row states a line's key, the
// words after it, the bound its numbers are held to, their unit as the file has them and the
// decimals they are written with, how the line is read and how it is written; the writer goes
// through the rows in order. Keys ignore letter case.
//
// A vessel block with no host line is landed at 0, 0, heading 0 on the default body; one with a
// position (pos) and no attitude (att) stands level to its local horizon there, facing north.
// The flying line is only read: it gives a place over the ground and a velocity relative to it,
// and a save writes the state it made as pos, vel and att, which keep every digit. A docked
// pair is saved in the block of the vessel that comes first; a line in either block, or in both,
// docks the pair once, after every vessel of the scenario exists: OTHER is moved to the port of
// the vessel whose block holds the line.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/sdk.h"
#include "sim/core/error.h"
#include "sim/core/file_object.h"
#include "sim/core/text.h"

namespace vek2sim {

struct Vessel;
struct Body;
class World;

/// The lines of one vessel block, handed out one at a time by oapiReadScenario_nextline.
struct ScenarioReader : FileObject {
    ScenarioReader(std::string file_, const SourceLines& lines);
    /// The next line in a buffer that the module may change, or null at the end of the block.
    char* next();
    std::string file;
    SourceLines lines;
    size_t next_index = 0;
    int current_line = 0;  ///< line number of the line handed out last
    std::string buffer;
};

/// The lines a vessel's clbkSaveState writes.
struct ScenarioWriter : FileObject {
    ScenarioWriter() : FileObject(SCENARIO_OUT) {}
    void write(const char* item, const char* value);
    /// A line that the module writes itself (oapiWriteScenario_string): written as `write`
    /// writes it, and kept as its key and value in `own_lines`.
    void write_own(const char* item, const char* value);
    std::string text;
    std::vector<std::pair<std::string, std::string>> own_lines;
    /// Why the host's lines were not written (a state that would not load again); empty when
    /// they were.
    Error error;
};

/// A "dock" line of a vessel's block, applied when every vessel of the scenario exists.
struct DockLine {
    std::string file;  ///< as named in messages
    int line = 0;
    UINT port = 0;        ///< the block's vessel's port
    std::string other;    ///< the vessel docked there
    UINT other_port = 0;  ///< and its port
};

/// What the host lines of one block set, in the host's units (the reader converts the file's
/// degrees); applied after clbkLoadStateEx returns.
struct LoadState {
    Vessel* vessel = nullptr;
    ScenarioReader* reader = nullptr;
    bool landed = false, free_flight = false;  // free flight: a pos or vel line
    bool flying = false;                       // a flying line
    bool has_pos = false, has_att = false;     // a pos line, an att line
    // The line numbers of the last line of each kind (free: pos or vel), for the messages.
    int landed_line = 0, free_line = 0, flying_line = 0, att_line = 0, body_line = 0;
    const Body* body = nullptr;                       // of the body line
    const Body* flying_body = nullptr;                // of the flying line
    double longitude = 0, latitude = 0, heading = 0;  // radians
    VECTOR3 rpos{}, rvel{};                           // m, m/s
    VECTOR3 arot{}, vrot{};                           // radians, rad/s
    MATRIX3 rot{};                                    // the flying line's attitude, global axes
    std::vector<std::pair<int, double>> propellant;   // tank, kg
    std::vector<DockLine> docks;
    std::vector<std::string> kept;  // lines passed over, kept for the save
    Error error;                    // the first malformed host line, if any
};

/// Reads one line that a module handed back: a host line updates `state` (or records the error
/// of a malformed one); any other key is passed over with a warning on standard error, and kept
/// in `state.kept` to be saved back, unless the vessel's class reads that key itself.
void parse_host_line(World& world, LoadState& state, const char* line);

/// Docks vessel `v` as its block's dock lines say (World::dock, `v` staying where it is); a line
/// whose pair is already docked that way is passed over. False with the line at fault in
/// `error` when the other vessel does not exist or the ports cannot be docked.
bool apply_dock_lines(World& world, Vessel& v, const std::vector<DockLine>& lines, Error& error);

/// Writes the host lines of a vessel; a state out of the physics' bounds (state_fault) is not
/// written, and `out.error` says why.
void write_host_lines(const Vessel& v, ScenarioWriter& out);

/// Writes the lines of the vessel's block that nobody took when it was loaded (kept_lines), as
/// they were read; they come after the module's lines.
void write_kept_lines(const Vessel& v, ScenarioWriter& out);

/// Reads a vessel's block through its module (clbkLoadStateEx) and applies the host lines; false
/// with the line at fault in `error`. Dock lines go to `pending` (apply_dock_lines once every
/// vessel exists), or without it are applied at once to the vessels there are.
bool load_vessel_state(World& world, Vessel& v, const std::string& file, const SourceLines& lines,
                       Error& error, std::vector<DockLine>* pending = nullptr);

/// The vessel's block as its module would save it now (clbkSaveState), "  KEY VALUE" lines, then
/// its kept_lines unless `with_kept` is false. `error`, when given, says why the host lines were
/// not written (a state that would not load again), or nothing.
std::string saved_block(World& world, Vessel& v, Error* error = nullptr, bool with_kept = true);

/// The lines that the vessel's module writes itself when it is saved now (its clbkSaveState,
/// without the host's lines and the kept ones), as key and value, in their order: what the
/// module keeps of its own state, such as a moving part's status and position.
std::vector<std::pair<std::string, std::string>> own_lines(World& world, Vessel& v);

}  // namespace vek2sim
