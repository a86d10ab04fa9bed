// Scenario files: the vessels of a run and the focus. The formats room's chief header: formats/
// holds every file the simulator reads or writes, and includes only core/ of sim/.
//
//   # comment; blank lines are ignored
//   vessel NAME CLASS      a vessel block; every line up to "end" belongs to the vessel
//     landed Moon 0 0 0
//     GEAR 1 1.0000
//   end
//   focus NAME             optional; default: the first vessel
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sim/core/error.h"
#include "sim/core/text.h"

namespace vek2sim {

class World;

struct VesselBlock {
    std::string name;
    std::string class_name;
    int line = 0;       ///< line of "vessel"
    SourceLines lines;  ///< the block's lines, trimmed, with their numbers
};

struct Scenario {
    std::string file;  ///< as named in messages
    std::vector<VesselBlock> vessels;
    std::string focus;
    int focus_line = 0;
    /// The simulation time the scenario starts at, s (its `time` line; a save writes it, so
    /// that the bodies stand turned as they were), or below 0 when it gives none.
    double time = -1;
};

/// Reads a scenario text; false with the line at fault in `error`.
bool parse_scenario(const std::string& file, const std::string& text, Scenario& out, Error& error);
/// Reads and parses the scenario file at `path` (a native path, at most MAX_INPUT_BYTES); false
/// with the file (and line) at fault in `error`.
bool read_scenario(const std::string& path, Scenario& out, Error& error);

/// Makes the scenario's vessels in `world` in the order of a vessel's life: for each block,
/// construction, class set-up and its scenario lines; then the docking lines of every block;
/// then the focus; then every vessel's post-creation. False, with what is wrong in `error`, before
/// anything has run a step.
bool load_scenario(World& world, const Scenario& scenario, Error& error);

/// The world's vessels as a scenario text: each vessel's block as its module writes it
/// (clbkSaveState), then the focus. False, with why in `error`, when a vessel's state could
/// not be written so that it loads again (the text is then not to be saved).
bool save_scenario(World& world, std::string& text, Error& error);
/// The scenario text as above, for tests; what could not be written is left out.
std::string save_scenario(World& world);

}  // namespace vek2sim
