// The loader on POSIX: dlopen and its kin, and the list of loaded objects that dl_iterate_phdr
// walks.
#include <dlfcn.h>
#include <link.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/platform/internal.h"
#include "host/platform/platform.h"

namespace platform {
namespace {

// A handle for a module that is already loaded, without keeping it loaded: the reference that
// dlopen adds is given back at once, and the handle stays valid while the module's own owner
// keeps it loaded.
ModuleHandle handle_of_loaded(const char* path) {
    void* handle = ::dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) ::dlclose(handle);
    return handle;
}

struct LoadedSearch {
    std::string file_name;
    std::vector<std::string> paths;
};

int collect_by_file_name(dl_phdr_info* info, std::size_t, void* data) {
    auto* search = static_cast<LoadedSearch*>(data);
    const char* path = info->dlpi_name;
    if (path == nullptr || path[0] == '\0') return 0;
    const char* slash = std::strrchr(path, '/');
    if (internal::equals_ignoring_case(slash != nullptr ? slash + 1 : path, search->file_name)) {
        search->paths.emplace_back(path);
    }
    return 0;
}

struct ProgramSearch {
    std::uintptr_t address = 0;
    bool in_program = false;
};

// The program itself comes first in the list of loaded objects.
int check_program(dl_phdr_info* info, std::size_t, void* data) {
    auto* search = static_cast<ProgramSearch*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) continue;
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (search->address >= start && search->address - start < segment.p_memsz) {
            search->in_program = true;
        }
    }
    return 1;
}

// The loader's counts of objects mapped in and out, read from the first object it lists.
int read_counts(dl_phdr_info* info, std::size_t size, void* data) {
    auto* epoch = static_cast<std::uint64_t*>(data);
    if (size >= offsetof(dl_phdr_info, dlpi_subs) + sizeof info->dlpi_subs)
        *epoch = static_cast<std::uint64_t>(info->dlpi_adds) +
                 static_cast<std::uint64_t>(info->dlpi_subs);
    return 1;
}

}  // namespace

ModuleHandle load_module(const char* host_name, std::string* error) {
    std::string path;
    if (!internal::module_to_load(host_name, path, error)) return nullptr;
    ::dlerror();
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr && error != nullptr) {
        const char* reason = ::dlerror();
        *error = reason != nullptr ? reason : path + ": cannot be loaded";
    }
    return module;
}

void unload_module(ModuleHandle module) {
    if (module != nullptr) ::dlclose(module);
}

ModuleHandle find_loaded_module(const char* file_name) {
    if (file_name == nullptr) return nullptr;
    const internal::HostName split = internal::split_host_name(file_name);
    if (split.components.empty()) return nullptr;
    LoadedSearch search;
    search.file_name = internal::module_file_name(split.components.back());
    ::dl_iterate_phdr(collect_by_file_name, &search);
    for (const std::string& path : search.paths) {
        if (ModuleHandle handle = handle_of_loaded(path.c_str())) return handle;
    }
    return nullptr;
}

std::uint64_t module_epoch() {
    // Both counts only grow, so their sum changes with every load and every unload; the
    // program itself counts as one load, so a count the loader keeps is never 0.
    std::uint64_t epoch = 0;
    ::dl_iterate_phdr(read_counts, &epoch);
    return epoch;
}

ModuleHandle module_of_address(const void* address) {
    Dl_info info{};
    if (address == nullptr || ::dladdr(address, &info) == 0) return nullptr;
    if (info.dli_fname != nullptr && info.dli_fname[0] != '\0') {
        if (ModuleHandle handle = handle_of_loaded(info.dli_fname)) return handle;
    }
    // The program is named by the path it was started with, which dlopen does not know it by; its
    // handle is the one dlopen gives for no name.
    ProgramSearch search;
    search.address = reinterpret_cast<std::uintptr_t>(address);
    ::dl_iterate_phdr(check_program, &search);
    if (!search.in_program) return nullptr;
    void* program = ::dlopen(nullptr, RTLD_NOW);
    if (program != nullptr) ::dlclose(program);
    return program;
}

void* resolve_symbol(ModuleHandle module, const char* name) {
    if (module == nullptr || name == nullptr) return nullptr;
    return ::dlsym(module, name);
}

}  // namespace platform
