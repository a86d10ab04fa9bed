// The module's exports: the only names the library "VEK1A" makes visible.
#pragma once

#include "host/sdk.h"

/// Makes the object of a new vessel; null when it cannot be allocated.
DLLCLBK VESSEL* ovcInit(OBJHANDLE hvessel, int flightmodel);
/// Deletes an object that ovcInit made; null does nothing.
DLLCLBK void ovcExit(VESSEL* vessel);
/// The module's version: the date "Aug 30 2010" as the simulator's Date2Int gives it.
DLLCLBK int GetModuleVersion();
/// The module's build date text, "Jul 21 2014".
DLLCLBK const char* ModuleDate();
