// What the simulator offers its own add-ons beyond the vessel SDK.
#pragma once

#include "host/types.h"

/// Writes one event to the flight log at the current simulation time, as
/// "<time> <event> <vessel name> <text>"; `vessel` null leaves the name out.
extern "C" OAPIFUNC void vek2simLogEvent(OBJHANDLE vessel, const char* event, const char* text);

/// 1 when the flight log goes somewhere (standard output, or a test's capture), 0 when its lines
/// would be dropped: an add-on may then leave out making the text of its events.
extern "C" OAPIFUNC int vek2simLogWanted();
