// Runs vek2sim in a copy of the simulator folder and collects what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace vek2test {

struct RunResult {
    int status = -1;   ///< exit status
    std::string out;   ///< the flight log
    std::string err;   ///< messages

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

    /// Runs "vek2sim ARGS" from this folder.
    RunResult run(const std::string& args) const {
        RunResult r;
        std::string err_file = path() + "/stderr.txt";
        std::string command = "cd '" + path() + "' && '" VEK2SIM_PATH "' " + args + " 2>'" + err_file + "'";
        FILE* p = popen(command.c_str(), "r");
        if (!p) return r;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
        int raw = pclose(p);
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.err = read("stderr.txt");
        return r;
    }
};

}  // namespace vek2test
