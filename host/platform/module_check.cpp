// The checks a module file passes before the loader maps it: the same on every system, over the
// header walk of the platform's own format (module_check_elf.cpp, module_check_pe.cpp).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "host/platform/faults.h"
#include "host/platform/internal.h"
#include "host/platform/platform.h"

namespace platform::internal {
namespace {

// True when the parts of a module file that the loader maps lie within the file. The loader maps
// them without looking, so a file cut short (a copy or a download that stopped part way) would
// stop the process when the missing bytes are touched; it is refused here with `reason`. A file
// that cannot be opened or is not of the platform's module format is left to the loader, which
// refuses it with a reason of its own. A FIFO, a device or a folder is refused: the loader would
// wait on a FIFO for ever.
bool module_file_whole(const std::string& path, std::string& reason) {
    std::string refusal;
    std::FILE* file = open_regular(path, "rb", refusal);
    if (file == nullptr && !refusal.empty()) {
        reason = path + ": " + refusal;
        return false;
    }
    if (file == nullptr) return true;
    std::uint64_t size = 0;
    if (seek_file(file, 0, SEEK_END)) size = static_cast<std::uint64_t>(file_position(file));
    // The furthest byte that the headers say the file holds, and whether the headers themselves
    // are there.
    std::uint64_t needed = 0;
    bool headers = true;
    const bool checked = module_extent(file, needed, headers);
    std::fclose(file);
    if (!checked) return true;
    if (!headers) {
        reason = path + ": the module file is cut short: its headers end past its end (" +
                 std::to_string(size) + " bytes)";
        return false;
    }
    if (needed > size) {
        reason = path + ": the module file is cut short: it has " + std::to_string(size) +
                 " bytes of the " + std::to_string(needed) + " that its headers place";
        return false;
    }
    return true;
}

// False with `reason` when an armed OPEN fault strikes the module file or its name is a
// device's (Windows).
bool module_openable(const std::string& path, std::string& reason) {
    const std::string refusal = device_refusal(path);
    if (!refusal.empty()) {
        reason = path + ": " + refusal;
        return false;
    }
    if (g_faults_armed && take_fault(FaultKind::OPEN, path)) {
        reason = path + ": cannot open the file: " + error_text(EACCES);
        return false;
    }
    return true;
}

}  // namespace

bool read_at(std::FILE* file, std::uint64_t offset, void* buffer, std::size_t size) {
    if (!seek_file(file, offset, SEEK_SET)) return false;
    return std::fread(buffer, 1, size, file) == size;
}

bool module_to_load(const char* host_name, std::string& path, std::string* error) {
    if (host_name == nullptr) {
        if (error != nullptr) *error = "no module name given";
        return false;
    }
    // The full path: a loader looks for a bare name along its own search path, not in the
    // working folder where the host name means it.
    path = absolute_path(native_path(host_name));
    std::string reason;
    if (!module_openable(path, reason) || !module_file_whole(path, reason)) {
        if (error != nullptr) *error = reason;
        return false;
    }
    return true;
}

}  // namespace platform::internal
