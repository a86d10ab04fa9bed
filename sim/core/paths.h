// Paths that the user gives, on the command line or in a script.
#pragma once

#include <string>

namespace vek2sim {

/// A path that the user gave, taken relative to the folder `start` (where the simulator was
/// started) unless it is absolute: it starts with a slash or a backslash, or with a drive
/// letter and a colon.
std::string from_start(const std::string& start, const std::string& path);

}  // namespace vek2sim
