// The loader on Windows: LoadLibraryA and its kin.
#include <windows.h>

#include <cstdint>
#include <string>

#include "host/platform/internal.h"
#include "host/platform/platform.h"

namespace platform {

ModuleHandle load_module(const char* host_name, std::string* error) {
    std::string path;
    if (!internal::module_to_load(host_name, path, error)) return nullptr;
    HMODULE module = ::LoadLibraryA(path.c_str());
    if (module == nullptr && error != nullptr) *error = path + ": " + internal::last_error_text();
    return reinterpret_cast<ModuleHandle>(module);
}

void unload_module(ModuleHandle module) {
    if (module != nullptr) ::FreeLibrary(reinterpret_cast<HMODULE>(module));
}

ModuleHandle find_loaded_module(const char* file_name) {
    if (file_name == nullptr) return nullptr;
    const internal::HostName split = internal::split_host_name(file_name);
    if (split.components.empty()) return nullptr;
    // A bare file name is matched against the loaded modules' names, ignoring case.
    return reinterpret_cast<ModuleHandle>(
        ::GetModuleHandleA(internal::module_file_name(split.components.back()).c_str()));
}

std::uint64_t module_epoch() {
    // The loader keeps no count that is cheap to read here.
    return 0;
}

ModuleHandle module_of_address(const void* address) {
    // GetModuleHandleExA takes a null address for the program itself.
    if (address == nullptr) return nullptr;
    HMODULE module = nullptr;
    if (!::GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<LPCSTR>(address), &module)) {
        return nullptr;
    }
    return reinterpret_cast<ModuleHandle>(module);
}

void* resolve_symbol(ModuleHandle module, const char* name) {
    if (module == nullptr || name == nullptr) return nullptr;
    return reinterpret_cast<void*>(::GetProcAddress(reinterpret_cast<HMODULE>(module), name));
}

}  // namespace platform
