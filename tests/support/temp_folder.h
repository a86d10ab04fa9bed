// Fresh folders for tests that touch files, made through std::filesystem on every platform.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include "host/platform/platform.h"

namespace vek2test {

/// Makes a new, empty folder named `prefix` and random letters under `parent` (native path) and
/// gives its path in the platform's separators; an empty path when none could be made. Making
/// the folder is what claims the name, so two tests that draw the same letters cannot share it.
inline std::filesystem::path make_unique_folder(const std::filesystem::path& parent,
                                                const std::string& prefix = "vek2-test-") {
    // The clock joins the random device, which some runtimes make deterministic.
    std::random_device device;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    std::seed_seq seed{device(), device(), static_cast<unsigned>(now),
                       static_cast<unsigned>(static_cast<std::uint64_t>(now) >> 32)};
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> letter(0, 35);
    constexpr const char* LETTERS = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        for (int i = 0; i < 12; ++i) name += LETTERS[letter(random)];
        std::filesystem::path folder = parent / name;
        std::error_code ec;
        if (std::filesystem::create_directory(folder, ec)) return folder.make_preferred();
        // The name is taken: draw again. Any other failure (no parent, no permission) stays.
        if (ec && ec != std::errc::file_exists) return {};
    }
    return {};
}

/// make_unique_folder under the system's folder for temporary files.
inline std::filesystem::path make_unique_folder() {
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path() : make_unique_folder(temp);
}

/// A fresh working folder for a test: made empty under the system's temporary folder, entered,
/// and removed with the previous working folder restored afterwards.
class TempFolder {
public:
    TempFolder() {
        path_ = make_unique_folder().string();
        if (path_.empty()) throw std::runtime_error("no temporary folder could be made");
        previous_ = platform::working_folder();
        platform::set_working_folder(path_);
    }
    ~TempFolder() {
        platform::set_working_folder(previous_);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }

    /// Writes a file below the folder (native relative path), making its folders.
    void write(const std::string& relative, const std::string& text) const {
        std::filesystem::path p = std::filesystem::path(path_) / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    /// The content of a file below the folder, empty when it is missing.
    std::string read(const std::string& relative) const {
        std::string out;
        platform::read_file((path_ + "/" + relative).c_str(), out);
        return out;
    }
    bool exists(const std::string& relative) const {
        return std::filesystem::exists(std::filesystem::path(path_) / relative);
    }

private:
    std::string path_;
    std::string previous_;
};

}  // namespace vek2test
