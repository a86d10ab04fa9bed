#include "vessel/module.h"

#include <new>

#include "host/platform/platform.h"
#include "vessel/vek2.h"

DLLCLBK VESSEL* ovcInit(OBJHANDLE hvessel, int flightmodel) {
    return new (std::nothrow) VEK2(hvessel, flightmodel);
}

DLLCLBK void ovcExit(VESSEL* vessel) {
    if (vessel) delete static_cast<VEK2*>(vessel);
}

DLLCLBK int GetModuleVersion() {
    static const int version = Date2Int("Aug 30 2010");
    return version;
}

DLLCLBK const char* ModuleDate() { return "Jul 21 2014"; }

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
    InitLib(static_cast<HINSTANCE>(platform::module_of_address(reinterpret_cast<const void*>(&attach_module))));
}
}  // namespace
#endif
