// The module "UMmu": the entry points through which the simulator makes and deletes vessels of
// the class UMmu. They are the only names the library makes visible.
#include <new>

#include "addons/crew/ummu.h"
#include "host/module_attach.h"
#include "host/sdk.h"

namespace {
constexpr const char* MODULE_DATE = "Dec 22 2026";
}  // namespace

/// Makes the object of a new crew vessel; null when it cannot be allocated.
DLLCLBK VESSEL* ovcInit(OBJHANDLE hvessel, int flightmodel) {
    return new (std::nothrow) UMmu(hvessel, flightmodel);
}

/// Deletes an object that ovcInit made; null does nothing.
DLLCLBK void ovcExit(VESSEL* vessel) {
    if (vessel) delete static_cast<UMmu*>(vessel);
}

/// The module's version: its date as the simulator's Date2Int gives it.
DLLCLBK int GetModuleVersion() {
    static const int version = Date2Int(MODULE_DATE);
    return version;
}

/// The module's date text.
DLLCLBK const char* ModuleDate() {
    return MODULE_DATE;
}
