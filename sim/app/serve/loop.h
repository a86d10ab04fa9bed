// serve's world thread: the loop that steps the world in real time, carries out the inputs
// between its steps and publishes its snapshots, until SIGINT or SIGTERM.
#pragma once

#include <csignal>

#include "sim/app/serve/hub.h"
#include "sim/app/serve/input.h"
#include "sim/app/serve/pacer.h"
#include "sim/core/world.h"

namespace vek2sim {

/// The signals that stop the server, for as long as it runs; a second one ends the process
/// the ordinary way. A browser that goes away mid-write does not end it (SIGPIPE is ignored).
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction old_int_ = {};
    struct sigaction old_term_ = {};
    struct sigaction old_pipe_ = {};
};

/// Steps the world as `pacer` tells until a stop signal, carrying out the inputs between the
/// steps and publishing a snapshot after them.
void fly(World& world, Hub& hub, InputRunner& inputs, Pacer& pacer);

}  // namespace vek2sim
