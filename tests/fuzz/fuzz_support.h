// What the fuzz targets share: the input as text, and a copy of the built simulator folder made
// the working folder once per process, so that modules load and files are written as in a run
// without touching the build tree. As the working folder changes under libFuzzer, a target is
// given its corpus and its inputs by absolute paths (scripts/fuzz does so).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "host/platform/platform.h"
#include "support/temp_folder.h"

namespace vek2fuzz {

/// The input bytes as a string (they may hold any byte, NUL too).
inline std::string input_text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

/// The copy of the simulator folder, made and entered on first use and removed when the process
/// ends normally; the process stops when it cannot be made (nothing could be fuzzed).
inline const std::string& sim_folder() {
    static const std::string folder = [] {
        const std::filesystem::path path = vek2test::make_unique_folder();
        std::error_code ec;
        if (!path.empty())
            std::filesystem::copy(VEK2_FUZZ_ROOT, path, std::filesystem::copy_options::recursive,
                                  ec);
        if (path.empty() || ec || !platform::set_working_folder(path.string())) std::abort();
        return path.string();
    }();
    static const int removed_at_exit = std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
    (void)removed_at_exit;
    return folder;
}

}  // namespace vek2fuzz
