// What the simulator offers its own add-ons beyond the vessel SDK.
#pragma once

#include "host/types.h"

/// Writes one event to the flight log at the current simulation time, as
/// "<time> <event> <vessel name> <text>"; `vessel` null leaves the name out.
extern "C" OAPIFUNC void vek2simLogEvent(OBJHANDLE vessel, const char* event, const char* text);

/// A number that stays the same for as long as every handle that named a live vessel of the
/// current world at one call still names it: it moves on when a vessel of any world is deleted
/// or goes with its world, and when another world has become the current one since the last
/// call. An add-on that keeps vessel handles may keep what it learnt of them while it stays.
extern "C" OAPIFUNC unsigned long long vek2simVesselStamp();

/// 1 when the flight log goes somewhere (standard output, or a test's capture), 0 when its lines
/// would be dropped: an add-on may then leave out making the text of its events.
extern "C" OAPIFUNC int vek2simLogWanted();
