// A fresh working folder for a test that touches files: made empty, entered, and removed with
// the previous working folder restored afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/platform/platform.h"

namespace vek2test {

class TempFolder {
public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vek2-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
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
