/*
 * Joins paths purely as text, without consulting the disk.
 */
#include "sim/core/paths.h"

namespace vek2sim {

std::string from_start(const std::string& start, const std::string& path) {
    if (path.empty()) return start;
    // The colon alone decides, so "C:x" also comes back unchanged.
    const bool absolute = path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':');
    return absolute ? path : start + "/" + path;
}

}  // namespace vek2sim
