// Runs a program as a child process, without a shell, and collects what it wrote.
#pragma once

#include <string>
#include <vector>

namespace vek2test {

/// What a finished child process left behind.
struct ProcessResult {
    int status = -1;      ///< exit status; -1 when there is none (see `failure`)
    std::string out;      ///< everything it wrote to standard output, line ends as '\n'
    std::string err;      ///< everything it wrote to standard error, line ends as '\n'
    std::string failure;  ///< why there is no exit status (not started, killed); empty otherwise
};

/// Runs `program` (a path, searched along no PATH) with `args` exactly as given, in the working
/// folder `folder` with empty standard input, and waits for it to end. Not for use from several
/// threads at once.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const std::string& folder);

}  // namespace vek2test
