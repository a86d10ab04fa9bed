/*
 * Sends each warning line straight to standard error or, while the file-wide flag is set, into a
 * shared list that a WarningHold later prints or discards.
 */
#include "sim/formats/warnings.h"

#include <cstdio>
#include <vector>

#include "sim/core/text.h"

namespace vek2sim {

namespace {

bool holding = false;
std::vector<std::string> held;

}  // namespace

void warn(const std::string& line) {
    if (holding) {
        held.push_back(line);
        return;
    }
    // The flight log's lines so far come first where both streams meet.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", shown(line, WHOLE_TEXT).c_str());
}

WarningHold::WarningHold() {
    holding = true;
    held.clear();
}

WarningHold::~WarningHold() {
    holding = false;
    held.clear();
}

void WarningHold::release() {
    holding = false;
    if (!held.empty()) std::fflush(stdout);
    for (const std::string& line : held)
        std::fprintf(stderr, "%s\n", shown(line, WHOLE_TEXT).c_str());
    // Emptied so that a second release() cannot print the same lines again.
    held.clear();
}

}  // namespace vek2sim
