/*
 * Hands the host a new VEK2, deletes it on return, and reports fixed dates.
 */
#include "vessel/module.h"

#include <new>

#include "host/module_attach.h"
#include "vessel/vek2.h"

DLLCLBK VESSEL* ovcInit(OBJHANDLE hvessel, int flightmodel) {
    return new (std::nothrow) VEK2(hvessel, flightmodel);
}

DLLCLBK void ovcExit(VESSEL* vessel) {
    // Deletes as VEK2, the type ovcInit allocated.
    if (vessel) delete static_cast<VEK2*>(vessel);
}

DLLCLBK int GetModuleVersion() {
    // Converted once, on the first call.
    static const int version = Date2Int("Aug 30 2010");
    return version;
}

DLLCLBK const char* ModuleDate() {
    return "Jul 21 2014";
}
