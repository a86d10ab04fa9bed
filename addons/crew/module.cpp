// The module "UMmu": the entry points through which the simulator makes and deletes vessels of
// the class UMmu. They are the only names the library makes visible.
#include <new>

#include "addons/crew/ummu.h"
#include "host/platform/platform.h"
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

// When the library is attached to the process it hands its instance handle to the simulator.
#if defined(_WIN32)
// Not exported: the module's only exports are its four entry points.
extern "C" int __stdcall DllMain(HINSTANCE hModule, DWORD reason, void*) {
    if (reason == 1) InitLib(hModule);  // DLL_PROCESS_ATTACH
    return 1;
}
#else
namespace {
__attribute__((constructor)) void attach_module() {
    InitLib(static_cast<HINSTANCE>(
        platform::module_of_address(reinterpret_cast<const void*>(&attach_module))));
}
}  // namespace
#endif
