// Runs vek2sim in a copy of the simulator folder and collects what it printed.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/process.h"
#include "support/temp_folder.h"

namespace vek2test {

struct RunResult {
    int status = -1;  ///< exit status
    std::string out;  ///< the flight log
    std::string err;  ///< messages

    /// The flight log's lines.
    std::vector<std::string> lines() const {
        std::vector<std::string> v;
        size_t start = 0;
        while (start < out.size()) {
            size_t end = out.find('\n', start);
            if (end == std::string::npos) end = out.size();
            v.push_back(out.substr(start, end - start));
            start = end + 1;
        }
        return v;
    }
};

/// A temporary folder holding a copy of the built simulator folder under "root", where tests
/// put their scenario and script files.
class SimFolder : public TempFolder {
public:
    SimFolder() {
        std::filesystem::copy(VEK2_TEST_ROOT, path() + "/root",
                              std::filesystem::copy_options::recursive);
    }
    std::string root() const { return path() + "/root"; }

    /// Runs "vek2sim ARGS" from this folder, ARGS split at blanks into arguments (none of them
    /// holds a blank). When vek2sim gave no exit status, `err` ends with the reason.
    RunResult run(const std::string& args) const {
        std::vector<std::string> argv;
        std::size_t start = 0;
        while ((start = args.find_first_not_of(' ', start)) != std::string::npos) {
            const std::size_t end = std::min(args.find(' ', start), args.size());
            argv.push_back(args.substr(start, end - start));
            start = end;
        }
        ProcessResult p = run_process(VEK2SIM_PATH, argv, path());
        RunResult r;
        r.status = p.status;
        r.out = std::move(p.out);
        r.err = std::move(p.err);
        if (!p.failure.empty()) r.err += "[vek2sim: " + p.failure + "]\n";
        return r;
    }
};

}  // namespace vek2test
