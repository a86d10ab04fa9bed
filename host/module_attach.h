// When a module's library is attached to the process it hands its instance handle to the
// simulator (InitLib). Every module includes this header in exactly one of its sources.
#pragma once

#include "host/oapi.h"
#include "host/platform/platform.h"

#if defined(_WIN32)
// Not exported: a module's only exports are its four entry points.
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
