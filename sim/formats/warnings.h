// Warnings on standard error ("vek2sim: ...: warning: ..."): printed at once while a run flies,
// held while its input is read, so that bad input gets its one message and nothing else.
#pragma once

#include <string>

namespace vek2sim {

/// Gives a warning: one line (without its line end) on standard error now, or once the held
/// warnings are released; what it quotes from outside reaches the terminal escaped (shown()).
void warn(const std::string& line);

/// Holds the warnings given while it lives. release() prints them in the order given; when it
/// goes without a release (the input was bad) they are dropped. Holds do not nest.
class WarningHold {
public:
    WarningHold();
    ~WarningHold();
    WarningHold(const WarningHold&) = delete;
    WarningHold& operator=(const WarningHold&) = delete;
    /// Prints the held warnings and lets later ones through at once.
    void release();
};

}  // namespace vek2sim
